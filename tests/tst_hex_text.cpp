/*
 * Checks the hex conversions row by row: NumToHex turns a byte into two upper-case digits,
 * HexStrToDec reads only the first character of a string it may change, and WrdStrToDec reads a
 * four-character word and leaves its argument as it was.
 */
#include <link/HexText.h>

#include <QTest>

class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    void numToHex_data();
    void numToHex();
    void hexStrToDec_data();
    void hexStrToDec();
    void wrdStrToDec_data();
    void wrdStrToDec();
};

void TestHexText::numToHex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // The rows cover the zero padding below 16 and both kinds of digit; for example, 171 is 0xAB,
    // which gives AB.
    for (const auto &[value, text] : {std::pair{0, "00"},
                                      {9, "09"},
                                      {10, "0A"},
                                      {15, "0F"},
                                      {16, "10"},
                                      {171, "AB"},
                                      {255, "FF"}})
        QTest::addRow("%d", value) << value << QString::fromLatin1(text);
}

void TestHexText::numToHex()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(NumToHex(quint8(value)), text);
}

void TestHexText::hexStrToDec_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("textAfter");
    // Every digit, the letters in both cases, then the characters next to each range.
    const QString digits = QStringLiteral("0123456789ABCDEFabcdef");
    for (int i = 0; i < digits.size(); ++i) {
        const QString digit = digits.mid(i, 1);
        // Index i is the digit's value for 0-9 and A-F; the lower-case letters sit six places
        // later, so 'a' at index 16 expects 16 - 6 = 10.
        QTest::addRow("%s", qPrintable(digit)) << digit << (i < 16 ? i : i - 6) << digit;
    }
    for (const char *other : {"/", ":", "@", "G", "`", "g"}) {
        const QString text = QString::fromLatin1(other);
        // These read as 0 and leave the text as it was.
        QTest::addRow("%s: no digit", other) << text << 0 << text;
    }
    QTest::newRow("1F: first character only") << "1F" << 1 << "1F";
    QTest::newRow("empty: becomes one blank") << "" << 0 << " ";
    QTest::newRow("no single-byte code") << "\u0105" << 0 << "\u0105";
}

void TestHexText::hexStrToDec()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, textAfter);
    QCOMPARE(HexStrToDec(text), value);
    // The text is passed so that it can be changed, and only the empty row expects a new text
    // afterwards.
    QCOMPARE(text, textAfter);
}

void TestHexText::wrdStrToDec_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1A2B") << "1A2B" << 6699;
    QTest::newRow("ffff") << "ffff" << 65535;
    QTest::newRow("0000") << "0000" << 0;
    QTest::newRow("empty") << "" << 0;
    // Only the first four characters count: 1234 is 4660, and the 5 is dropped.
    QTest::newRow("12345: four characters count") << "12345" << 4660;
    QTest::newRow("AB: missing digits are trailing zeros") << "AB" << 0xAB00;
    QTest::newRow("12G4: no digit counts as 0") << "12G4" << 0x1204;
}

void TestHexText::wrdStrToDec()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const QString before = text;
    QCOMPARE(WrdStrToDec(text), value);
    // Unlike HexStrToDec, this call must leave the string as it was.
    QCOMPARE(text, before);
}

// No application object is made, since the conversions need no widgets or event loop.
QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hex_text.moc"

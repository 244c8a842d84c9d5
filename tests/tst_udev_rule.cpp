// The install script of the udev rule, run as root runs it but writing into a folder of the
// test's own (UDEV_RULES_DIR), so that udev itself is left alone.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString RuleFileName = QStringLiteral("60-torvelevm.rules");

struct Run
{
    int exitCode = -1;
    QString errorText;
};

} // namespace

class TestUdevRule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheRuleForTheIds_data();
    void installsTheRuleForTheIds();
    void refusesAnythingButFourHexDigitsEach_data();
    void refusesAnythingButFourHexDigitsEach();

private:
    Run install(const QString &id, const QString &locale = QString());

    QTemporaryDir m_rules;
    QTemporaryDir m_locales;
    bool m_wideRangeLocale = false;
};

void TestUdevRule::initTestCase()
{
    QVERIFY(m_rules.isValid());
    // In en_US.UTF-8 a bracket range such as [A-F] takes accented letters as well: the
    // locale a caller of sudo usually brings along.
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("en_US"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), m_locales.filePath(QStringLiteral("en_US.UTF-8"))});
    m_wideRangeLocale = localedef.waitForFinished(60000) && localedef.exitCode() == 0;
}

Run TestUdevRule::install(const QString &id, const QString &locale)
{
    QFile::remove(m_rules.filePath(RuleFileName));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("UDEV_RULES_DIR"), m_rules.path());
    if (!locale.isEmpty()) {
        environment.insert(QStringLiteral("LOCPATH"), m_locales.path());
        environment.insert(QStringLiteral("LC_ALL"), locale);
    }
    QProcess script;
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"), {QStringLiteral(INSTALL_UDEV_RULE_SCRIPT), id});
    Run run;
    if (script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit)
        run.exitCode = script.exitCode();
    run.errorText = QString::fromLocal8Bit(script.readAllStandardError());
    return run;
}

void TestUdevRule::installsTheRuleForTheIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("rule");
    QTest::newRow("lower case") << "f0f0:00a1"
                                << "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", "
                                   "ATTR{idVendor}==\"f0f0\", ATTR{idProduct}==\"00a1\", "
                                   "MODE=\"0660\", GROUP=\"plugdev\", TAG+=\"uaccess\"";
    // sysfs shows the ids in lower case, and udev compares them as text.
    QTest::newRow("upper case is written in lower case")
        << "ABCD:12EF"
        << "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"abcd\", "
           "ATTR{idProduct}==\"12ef\", MODE=\"0660\", GROUP=\"plugdev\", TAG+=\"uaccess\"";
}

void TestUdevRule::installsTheRuleForTheIds()
{
    QFETCH(QString, id);
    QFETCH(QString, rule);
    const Run run = install(id);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorText));

    QFile file(m_rules.filePath(RuleFileName));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList rules;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rules.append(line);
    }
    QCOMPARE(rules, QStringList{rule});
}

void TestUdevRule::refusesAnythingButFourHexDigitsEach_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("locale");
    QTest::newRow("three digits") << "f0f:00a1" << QString();
    QTest::newRow("five digits") << "f0f00:00a1" << QString();
    QTest::newRow("no colon") << "f0f000a1" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("trailing line break") << "f0f0:00a1\n" << QString();
    QTest::newRow("a slash, sed's delimiter") << "f0f0:00/1" << QString();
    QTest::newRow("an ampersand, sed's whole match") << "f0f0:00&1" << QString();
    QTest::newRow("a quote that would end the rule's text") << "f0f0:00\"1" << QString();
    QTest::newRow("accented letter where ranges take it")
        << QString::fromUtf8("é0f0:00a1") << QStringLiteral("en_US.UTF-8");
    QTest::newRow("superscript digit where ranges take it")
        << QString::fromUtf8("f0f0:00a²") << QStringLiteral("en_US.UTF-8");
}

void TestUdevRule::refusesAnythingButFourHexDigitsEach()
{
    QFETCH(QString, id);
    QFETCH(QString, locale);
    if (!locale.isEmpty() && !m_wideRangeLocale)
        QSKIP("localedef cannot build en_US.UTF-8 here");
    const Run run = install(id, locale);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errorText.startsWith(QStringLiteral("usage: sudo bash ")),
             qPrintable(run.errorText));
    QVERIFY(!QFile::exists(m_rules.filePath(RuleFileName)));
}

QTEST_GUILESS_MAIN(TestUdevRule)
#include "tst_udev_rule.moc"

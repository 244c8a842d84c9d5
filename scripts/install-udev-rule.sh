#!/usr/bin/env bash
# Installs the udev rule that lets a normal user open the board, for the board's vendor and
# product id as lsusb shows them:  sudo bash scripts/install-udev-rule.sh 1234:abcd
# UDEV_RULES_DIR writes the rule elsewhere, and then leaves udev alone (for trying it out).
set -euo pipefail
# Bracket ranges follow the locale: in en_US.UTF-8 [A-F] also takes letters such as é, which
# would then be written into the rule as root.
export LC_ALL=C

id=${1:-}
if [[ ! $id =~ ^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})$ ]]; then
    echo "usage: sudo bash $0 VID:PID   (the board's ids as lsusb shows them, e.g. 1234:abcd)" >&2
    exit 2
fi
vendor=${BASH_REMATCH[1],,}
product=${BASH_REMATCH[2],,}
target=${UDEV_RULES_DIR:-/etc/udev/rules.d}/60-torvelevm.rules

sed -e "s/@VENDOR@/$vendor/" -e "s/@PRODUCT@/$product/" \
    "$(dirname "$0")/udev/60-torvelevm.rules" > "$target"
echo "Installed $target for $vendor:$product"
if [ -z "${UDEV_RULES_DIR:-}" ]; then
    udevadm control --reload
    udevadm trigger --subsystem-match=usb
fi

#!/bin/sh
# The command interpreter for PC-BASIC's SHELL statement on Linux and macOS:
#
#   pcbasic --shell="sh /path/to/pcbasic_shell.sh" ENGINE.BAS
#
# PC-BASIC starts its interpreter as MS-DOS started COMMAND.COM: "pcbasic_shell.sh /C COMMAND"
# for SHELL "COMMAND", and with no arguments for SHELL alone. This runs COMMAND with sh in the
# directory PC-BASIC gives it (that of its current drive), and sh itself for SHELL alone.
case ${1-} in
  /C | /c)
    shift
    exec /bin/sh -c "$*"
    ;;
  '') exec /bin/sh ;;
  *)
    echo "pcbasic_shell.sh: PC-BASIC starts it as \"pcbasic_shell.sh /C COMMAND\";" \
      "given \"$*\"" >&2
    exit 2
    ;;
esac

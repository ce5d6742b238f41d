# What setup.sh and wine10.sh share; sourced by both, it sets nothing else.
#
# The locales the tests run under. Wine reads the locale's name for the
# Windows user locale and code page, but converts file names with the Unix
# locale's own charset, which must therefore exist (on the machine, and in
# Wine 10's root).
LOCALES=(en_US en_GB de_DE ja_JP)

# Runs a command with its output appended to $LOG; on failure, shows the
# log's end and stops. $LOGGED_BY names the script in its one line.
logged() {
  echo "+ $*" >>"$LOG"
  if ! "$@" >>"$LOG" 2>&1; then
    echo "$LOGGED_BY: failed: $*; the end of $LOG:" >&2
    tail -n 20 "$LOG" >&2
    exit 1
  fi
}

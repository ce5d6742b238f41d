"""The pass-or-fail lines that the checking scripts print, one per check,
and the exit code they end with: kept in one place so that every script
reports alike, and a failure further up never hides what came after it.
"""

failures = []


def ok(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def exit_code():
    """1 when any check has failed, else 0."""
    return 1 if failures else 0

"""How every documentation check ends: each problem on a line of its own,
then the count, or a failure when the check found nothing to check (a page
that moved or a format that changed would otherwise pass unread)."""


def report(problems, found, summary, nothing):
    for problem in problems:
        print(problem)
    if not found:
        print(nothing)
        return 1
    print(summary)
    return 1 if problems else 0

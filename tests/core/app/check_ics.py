#!/usr/bin/env python3
"""Reads a calendar export with Python's icalendar parser and checks it against the events
the test expected: uids, all-day dates, texts (unescaped) and alarms; and the raw form:
CRLF line ends, lines of at most 75 octets, none cut inside a UTF-8 sequence.

usage: check_ics.py EXPORT.ics EXPECTED.json   (exit 0 when everything matches)
"""
import datetime
import json
import sys

import icalendar


def fail(message):
    print("check_ics: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    raw = open(sys.argv[1], "rb").read()
    expected = json.load(open(sys.argv[2], encoding="utf-8"))

    if not raw.endswith(b"\r\n"):
        fail("the text does not end with CRLF")
    for number, line in enumerate(raw[:-2].split(b"\r\n"), 1):
        if b"\n" in line or b"\r" in line:
            fail(f"line {number}: a bare line end")
        if len(line) > 75:
            fail(f"line {number}: {len(line)} octets")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fail(f"line {number}: cut inside a UTF-8 sequence")
    if b"TZID" in raw or b"VTIMEZONE" in raw:
        fail("dates carry a time zone")

    cal = icalendar.Calendar.from_ical(raw)
    if str(cal.get("VERSION")) != "2.0" or not cal.get("PRODID"):
        fail("VERSION or PRODID missing")
    events = {}
    for event in cal.walk("VEVENT"):
        for needed in ("UID", "DTSTAMP", "DTSTART", "SUMMARY"):
            if needed not in event:
                fail(f"an event without {needed}")
        events[str(event["UID"])] = event
    if sorted(events) != sorted(e["uid"] for e in expected):
        fail(f"uids {sorted(events)} != {sorted(e['uid'] for e in expected)}")

    for want in expected:
        event = events[want["uid"]]
        start = event["DTSTART"]
        if start.params.get("VALUE") != "DATE" or isinstance(start.dt, datetime.datetime):
            fail(f"{want['uid']}: DTSTART is not a date")
        if start.dt.isoformat() != want["date"]:
            fail(f"{want['uid']}: date {start.dt} != {want['date']}")
        if str(event["SUMMARY"]) != want["summary"]:
            fail(f"{want['uid']}: summary {str(event['SUMMARY'])!r} != {want['summary']!r}")
        if str(event.get("DESCRIPTION", "")) != want["description"]:
            fail(f"{want['uid']}: description {str(event.get('DESCRIPTION', ''))!r} != {want['description']!r}")
        alarms = event.walk("VALARM")
        if len(alarms) != len(want["alarms"]):
            fail(f"{want['uid']}: {len(alarms)} alarms != {len(want['alarms'])}")
        for alarm, wanted in zip(alarms, want["alarms"]):
            trigger = alarm["TRIGGER"].dt
            if trigger != datetime.timedelta(minutes=wanted["minutes"]):
                fail(f"{want['uid']}: trigger {trigger} != {wanted['minutes']} minutes")
            if int(alarm.get("REPEAT", 0)) != wanted["repeat"]:
                fail(f"{want['uid']}: repeat {alarm.get('REPEAT')} != {wanted['repeat']}")
            if wanted["repeat"] and alarm["DURATION"].dt != datetime.timedelta(days=1):
                fail(f"{want['uid']}: a repeated alarm not a day apart")
            if str(alarm["ACTION"]) != "DISPLAY" or str(alarm["DESCRIPTION"]) != wanted["text"]:
                fail(f"{want['uid']}: alarm text {str(alarm.get('DESCRIPTION'))!r} != {wanted['text']!r}")
    print(f"check_ics: {len(expected)} events match")


if __name__ == "__main__":
    main()

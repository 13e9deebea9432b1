#!/usr/bin/env python3
"""A simulated RF base station on a serial device (the far end of a socat
pseudo-terminal pair).

Commands arrive as "*CMD[,args]#"; replies go out as "@KEY[,items]#". The
station is set up by a JSON file:

  model, software, logger_id   the VER reply's items
  clock                        yyMMddhhmm; *TIME sets it, *TIME? reports it
  groups                       {"1": [ids...], ...}; *GROUP sets a group. Ids
                               go out as they stand (a string such as "-5"
                               is sent as written)
  events                       list of event records (five fields each), sent
                               as they stand (NUL bytes and all)
  count_reply                  text sent as the *LOAD? count in place of the
                               number of events
  events_end_at                *EVENT,n and later are answered with the end
                               mark "@LOAD,0,0#": the station says it has no
                               further events before its count is reached
  capacity                     the station is full at this many events: a new
                               event (see "later") makes it drop its oldest,
                               so its count stays the same
  hold_twice                   [i, j]: the station logged event i's radio
                               packet twice: it holds that same record at
                               index j too (in place of event j)
  corrected                    [i, j]: the record at index j is a corrected
                               record of event i: the same profile and time,
                               other moisture values

How it misbehaves, as real stations do:

  chunks                       "whole" (default) or "random": every write goes
                               out in pieces of random size
  seed                         random seed
  between                      text written before every reply but the first
                               (line ends, say)
  noise                        up to this many random bytes (never "@" or "#")
                               written before every reply but the first
  after_reply                  text written right behind every reply
  pause_ms                     a pause this long inside a reply, at a random
                               place, in every pause_every-th reply (default
                               every one): a reply cut off by Cancel or by the
                               program's timeout still comes
  echo                         every command is echoed back, late: after the
                               station's reply (and after the pause, if any)
  answer_limit                 answer this many commands, then go silent
  silent                       answer nothing
  prefix                       text written once before the first reply
  answer_in_place              {"command": text, "reply": text}: that
                               command, as sent ("*LOAD?", "*EVENT,1"), is
                               answered with this reply in place of its own
                               (a count answered with an event record), and
                               nothing follows it; with "times": n, only the
                               first n times that command comes
  answer_with_count            {"index": i, "count": text}: *EVENT,i is
                               answered with a count reply "@LOAD?,text#" in
                               place of its record
  stray_count                  {"after": i, "count": text}: a count reply
                               "@LOAD?,text#" right behind the reply to
                               *EVENT,i
  double_reply                 i: the reply to *EVENT,i is sent twice
  reply_delay_ms               every reply goes out this long after its
                               command (a slow station)
  delay_only                   the commands (names such as "*EVENT") whose
                               replies reply_delay_ms delays; all when absent
  delay_first                  only this many replies are delayed, the first
                               ones reply_delay_ms would delay; the later ones
                               go out at once (a station slow to wake)
  late_double                  {"index": i, "after_ms": n}: the reply to
                               *EVENT,i is sent again n ms after it went out;
                               with "before_next": a command name (such as
                               "*VER?") in place of "after_ms", the copy is
                               held back and goes out just before the reply
                               to the next such command
  lose_reply                   i: *EVENT,i is never answered (the reply was
                               lost on the line)
  answer_with_event            {"index": i, "event": j}: the first time
                               *EVENT,i is asked, it is answered with event
                               j's record (a one-off mix-up; asked again, the
                               station gives event i)
  answer_with_event_always     {"index": i, "event": j}: *EVENT,i is
                               answered with event j's record every time it
                               is asked (its own record is never given)
  answer_with_previous         true: every *EVENT,i from 1 on is answered
                               with event i-1's record, every time (the last
                               event is never given)
  run_into_next                i: the reply to *EVENT,i loses its end (the
                               record is cut after its moisture field) and
                               event i+1's whole reply follows it at once
  later                        [{"after_event": i, "delay_ms": n, ...}]:
                               n ms after the reply to *EVENT,i the station
                               changes: "add_events" appends records (a new
                               reading came in; a full station drops its
                               oldest), "become" {"logger_id", "events"}
                               makes it another unit on the same line (a
                               twin without "logger_id": the same id, and as
                               many events, other readings). With "ask": k
                               the change follows only the reply to the
                               k-th request of event i (1: the dump's; 2:
                               the next, such as the check before a clear);
                               without it, every request's. It prints
                               "changed" on its output.

Every command received is appended, one per line, to the log file.
"""
import heapq
import itertools
import json
import os
import random
import select
import sys
import termios
import time


def main():
    device, config_path, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(config_path) as f:
        cfg = json.load(f)
    rng = random.Random(cfg.get("seed", 1))
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    print("ready", flush=True)
    # socat made the end raw without echo; setting it again here would
    # flush what the program may already have written.

    clock = cfg.get("clock", "2401010000")
    groups = {int(k): list(v) for k, v in cfg.get("groups", {}).items()}
    events = list(cfg.get("events", []))
    if "hold_twice" in cfg:
        i, j = cfg["hold_twice"]
        events[j] = events[i]
    if "corrected" in cfg:
        i, j = cfg["corrected"]
        fields = events[i].split(",")
        fields[2] = "".join("%04X" % ((int(fields[2][k:k + 4], 16) + 0x111) & 0xFFFF)
                            for k in range(0, 24, 4))
        events[j] = ",".join(fields)
    capacity = cfg.get("capacity")
    asked = set()
    asks = {}  # how many times each event was asked
    held_back = []  # late copies waiting for their command: (name, reply)
    answered = 0
    limit = cfg.get("answer_limit")
    prefix = cfg.get("prefix", "")
    pause = cfg.get("pause_ms", 0) / 1000.0
    pause_every = max(1, cfg.get("pause_every", 1))
    log = open(log_path, "a", buffering=1)
    pending = b""
    # Things due later: (when, order, action).
    due = []
    order = itertools.count()
    delay = cfg.get("reply_delay_ms", 0) / 1000.0
    delays_left = cfg.get("delay_first")
    in_place_left = cfg.get("answer_in_place", {}).get("times")
    logger_id = cfg.get("logger_id", "77")

    def later(seconds, action):
        heapq.heappush(due, (time.monotonic() + seconds, next(order), action))

    def write_state():
        # The state is written before a reply, so a test that has the reply
        # finds the state; whole, by a rename, so a test reading it while it
        # is written never finds it half written.
        with open(config_path + ".state.new", "w") as state:
            json.dump({"clock": clock, "groups": groups, "events": len(events),
                       "logger_id": logger_id}, state)
        os.replace(config_path + ".state.new", config_path + ".state")

    def change(what):
        nonlocal events, logger_id
        events += list(what.get("add_events", []))
        if capacity is not None:
            events = events[-capacity:]
        if "become" in what:
            logger_id = what["become"].get("logger_id", logger_id)
            events = list(what["become"].get("events", []))
        write_state()
        print("changed", flush=True)

    def write(data):
        if cfg.get("chunks") == "random":
            i = 0
            while i < len(data):
                n = rng.randint(1, 7)
                os.write(fd, data[i:i + n])
                termios.tcdrain(fd)
                i += n
        else:
            os.write(fd, data)

    def noise():
        count = rng.randint(0, cfg.get("noise", 0))
        return bytes(rng.choice([b for b in range(256) if b not in b"@#"])
                     for _ in range(count))

    def send(reply, command):
        nonlocal prefix
        lead = prefix.encode("latin-1")
        if answered > 1:
            lead += cfg.get("between", "").encode("latin-1") + noise()
        prefix = ""
        data = reply.encode("latin-1")
        tail = cfg.get("after_reply", "").encode("latin-1")
        pausing = pause > 0 and answered % pause_every == 0
        if pausing:
            cut = rng.randint(1, len(data) - 1)
            write(lead + data[:cut])
            termios.tcdrain(fd)
            time.sleep(pause)
            write(data[cut:] + tail)
        else:
            write(lead + data + tail)
        if cfg.get("echo"):
            if pausing:
                termios.tcdrain(fd)
                time.sleep(pause)
            write((command + "#").encode("latin-1"))

    while True:
        while due and due[0][0] <= time.monotonic():
            heapq.heappop(due)[2]()
        wait = max(0.0, due[0][0] - time.monotonic()) if due else None
        readable, _, _ = select.select([fd], [], [], wait)
        if not readable:
            continue
        try:
            chunk = os.read(fd, 256)
        except OSError:
            return
        if not chunk:
            return
        pending += chunk
        while b"#" in pending:
            line, pending = pending.split(b"#", 1)
            command = line.decode("latin-1").strip()
            log.write(command + "\n")
            if cfg.get("silent") or (limit is not None and answered >= limit):
                continue
            answered += 1
            name, _, args = command.partition(",")
            name = name.upper()
            for copy in [c for n, c in held_back if n == name]:
                write(copy.encode("latin-1"))
            held_back = [(n, c) for n, c in held_back if n != name]
            if name == "*VER?":
                reply = "@VER,%s,%s,%s#" % (cfg.get("model", "RF Base 2"),
                                            cfg.get("software", "SW 1.4"),
                                            logger_id)
            elif name == "*TIME?":
                reply = "@TIME,%s#" % clock
            elif name == "*TIME":
                clock = args
                reply = "@TIME OK#"
            elif name == "*GROUP?":
                g = int(args or 0)
                ids = groups.get(g, [])
                places = (ids + [0] * 8)[:max(8, len(ids))]
                reply = "@GROUP,%d,%s#" % (g, ",".join(str(i) for i in places))
            elif name == "*GROUP":
                parts = [p for p in args.split(",") if p.strip()]
                g = int(parts[0])
                groups[g] = [int(p) for p in parts[1:] if int(p) != 0]
                reply = "@GROUP OK#"
            elif name == "*LOAD?":
                reply = "@LOAD?,%s#" % cfg.get("count_reply", len(events))
            elif name == "*EVENT":
                i = int(args or 0)
                if 0 <= i < min(len(events), cfg.get("events_end_at", len(events))):
                    reply = "@LOAD,%s#" % events[i]
                else:
                    reply = "@LOAD,0,0#"
                in_place = cfg.get("answer_with_count")
                if in_place and in_place["index"] == i:
                    reply = "@LOAD?,%s#" % in_place["count"]
                if cfg.get("double_reply") == i:
                    reply += reply
                stray = cfg.get("stray_count")
                if stray and stray["after"] == i:
                    reply += "@LOAD?,%s#" % stray["count"]
                other = cfg.get("answer_with_event")
                if other and other["index"] == i and i not in asked:
                    reply = "@LOAD,%s#" % events[other["event"]]
                always = cfg.get("answer_with_event_always")
                if always and always["index"] == i:
                    reply = "@LOAD,%s#" % events[always["event"]]
                if cfg.get("answer_with_previous") and 1 <= i <= len(events):
                    reply = "@LOAD,%s#" % events[i - 1]
                if cfg.get("run_into_next") == i and i + 1 < len(events):
                    cut = ",".join(events[i].split(",")[:3])
                    reply = "@LOAD,%s@LOAD,%s#" % (cut, events[i + 1])
                asked.add(i)
                asks[i] = asks.get(i, 0) + 1
                if cfg.get("lose_reply") == i:
                    continue
                double = cfg.get("late_double")
                if double and double["index"] == i:
                    copy = reply
                    if "before_next" in double:
                        held_back.append((double["before_next"].upper(), copy))
                    else:
                        later(delay + double["after_ms"] / 1000.0,
                              lambda copy=copy: write(copy.encode("latin-1")))
                for what in cfg.get("later", []):
                    if what["after_event"] == i and what.get("ask", asks[i]) == asks[i]:
                        later(delay + what["delay_ms"] / 1000.0,
                              lambda what=what: change(what))
            elif name == "*CLEAR":
                events = []
                reply = "@CLEAR OK#"
            else:
                reply = "@ERR#"
            in_place = cfg.get("answer_in_place")
            if (in_place and in_place["command"].upper() == command.upper()
                    and in_place_left != 0):
                reply = in_place["reply"]
                if in_place_left is not None:
                    in_place_left -= 1
            write_state()
            only = cfg.get("delay_only")
            if (delay > 0 and (only is None or name in only)
                    and delays_left != 0):
                if delays_left is not None:
                    delays_left -= 1
                later(delay, lambda reply=reply, command=command: send(reply, command))
            else:
                send(reply, command)


if __name__ == "__main__":
    main()

#!/ usr / bin / env python3
"""A simulated RF base station on a serial device (the far end of a socat
pseudo-terminal pair).

Commands arrive as "*CMD[,args]#";
replies go out as "@KEY[,items]#".The station is set up by a JSON file :

    model,
    software, logger_id the VER reply's items clock yyMMddhhmm;
TIME sets it, TIME ? reports it groups{"1" : [ids...], ...}; GROUP sets a group
  events                       list of event records (five fields each)
  chunks                       "whole" (default) or "random": every reply is
                               written in pieces of random size
  seed                         random seed for "random"
  answer_limit                 answer this many commands, then go silent
  silent                       answer nothing
  prefix                       text written once before the first reply

Every command received is appended, one per line, to the log file.
"""
import json
import os
import random
import sys
import termios


def main():
    device, config_path, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(config_path) as f:
        cfg = json.load(f)
    rng = random.Random(cfg.get("seed", 1))
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    print("ready", flush=True)
#socat made the end raw without echo; setting it again here would
#flush what the program may already have written.

    clock = cfg.get("clock", "2401010000")
    groups = {int(k): list(v) for k, v in cfg.get("groups", {}).items()}
    events = list(cfg.get("events", []))
    answered = 0
    limit = cfg.get("answer_limit")
    prefix = cfg.get("prefix", "")
    log = open(log_path, "a", buffering=1)
    pending = b""

    def send(text):
        nonlocal prefix
        data = (prefix + text).encode("latin-1")
        prefix = ""
        if cfg.get("chunks") == "random":
            i = 0
            while i < len(data):
                n = rng.randint(1, 7)
                os.write(fd, data[i:i + n])
                termios.tcdrain(fd)
                i += n
        else:
            os.write(fd, data)

    while True:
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
            if name == "*VER?":
                reply = ("@VER,%s,%s,%s#" % (cfg.get("model", "RF Base 2"),
                                         cfg.get("software", "SW 1.4"),
                                         cfg.get("logger_id", "77")))
            elif name == "*TIME?":
                reply = ("@TIME,%s#" % clock)
            elif name == "*TIME":
                clock = args
                reply = ("@TIME OK#")
            elif name == "*GROUP?":
                g = int(args or 0)
                ids = groups.get(g, [])
                reply = ("@GROUP,%d,%s#" % (g, ",".join(str(i) for i in (ids + [0] * 8)[:max(8, len(ids))])))
            elif name == "*GROUP":
                parts = [p for p in args.split(",") if p.strip()]
                g = int(parts[0])
                groups[g] = [int(p) for p in parts[1:] if int(p) != 0]
                reply = ("@GROUP OK#")
            elif name == "*LOAD?":
                reply = ("@LOAD?,%d#" % len(events))
            elif name == "*EVENT":
                i = int(args or 0)
                if 0 <= i < len(events):
                    reply = ("@LOAD,%s#" % events[i])
                else:
                    reply = ("@LOAD,0,0#")
            elif name == "*CLEAR":
                events = []
                reply = ("@CLEAR OK#")
            else:
                reply = ("@ERR#")
            with open(config_path + ".state", "w") as state:
                json.dump({"clock": clock, "groups": groups, "events": len(events)}, state)
#The state is written before the reply, so a test that has the
#reply finds the state.
            send(reply)


if __name__ == "__main__":
    main()

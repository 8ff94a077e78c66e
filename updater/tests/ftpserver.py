# FTP peer of the updater's tests: pyftpdlib on 127.0.0.1, a free port printed as "PORT n".
#   --root DIR --user U --password P   the one account and its folder
#   --rate BYTES      limit what the server sends per second
#   --silent          accept data connections but never send a byte
#   --hold-after BYTES  send at most BYTES on each data connection, then keep it open without sending
#                     more until the client closes it (a transfer that cannot end before it is stopped);
#                     with --rate, paced as that says
#   --hold-file FILE  hold (--hold-after) only the connections that send while FILE exists
#   --starve-file FILE  when FILE exists, the next data connection opened takes it away and never sends
#   --refuse-store    take an upload's bytes, then answer it with 552 (storage exceeded)
#   --log FILE        append each command received (the password masked)
#   --drop-file FILE  while FILE exists, each of its lines ("CMD" or "CMD ARG") makes the server close the
#                     control connection, unanswered, when it receives that command
#   --answer-file FILE  while FILE exists, each of its lines "CMD ARG|reply" (or "CMD|reply") makes the
#                     server answer that command with the reply instead of carrying it out
#                     ("SIZE Update.zip.sig|421 Try again later.")
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

p = argparse.ArgumentParser()
p.add_argument("--root", required=True)
p.add_argument("--user", required=True)
p.add_argument("--password", required=True)
p.add_argument("--rate", type=int, default=0)
p.add_argument("--silent", action="store_true")
p.add_argument("--hold-after", type=int, default=0)
p.add_argument("--hold-file")
p.add_argument("--starve-file")
p.add_argument("--refuse-store", action="store_true")
p.add_argument("--log")
p.add_argument("--drop-file")
p.add_argument("--answer-file")
a = p.parse_args()

logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
auth = DummyAuthorizer()
auth.add_user(a.user, a.password, a.root, perm="elradfmwMT")


def dropped(cmd, arg):
    try:
        with open(a.drop_file) as f:
            rules = [r.split(None, 1) for r in f.read().splitlines() if r.strip()]
    except OSError:
        return False
    return any(r[0].upper() == cmd and (len(r) == 1 or r[1] == arg) for r in rules)


def answer(cmd, arg):
    try:
        with open(a.answer_file) as f:
            lines = [r.split("|", 1) for r in f.read().splitlines() if "|" in r]
    except OSError:
        return None
    for match, reply in lines:
        r = match.split(None, 1)
        if r and r[0].upper() == cmd and (len(r) == 1 or r[1] == arg):
            return reply
    return None


class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        if a.log:
            with open(a.log, "a") as f:
                f.write("%s %s\n" % (cmd, "***" if cmd == "PASS" else arg))
        if a.drop_file and dropped(cmd, arg):
            self.close()
            return
        reply = a.answer_file and answer(cmd, arg)
        if reply:
            self.respond(reply)
            return
        return super().pre_process_command(line, cmd, arg)


Handler.authorizer = auth
Handler.banner = "ready."
if a.silent:
    class Silent(DTPHandler):
        def push_with_producer(self, producer):
            pass
    Handler.dtp_handler = Silent
elif a.refuse_store:
    class Refusing(DTPHandler):
        def handle_close(self):
            if not self._closed and self.receive:
                self._resp = ("552 Requested file action aborted: storage exceeded.", logging.debug)
                self.close()
            else:
                super().handle_close()
    Handler.dtp_handler = Refusing
elif a.rate > 0 or a.hold_after > 0:
    class Paced(ThrottledDTPHandler):
        write_limit = a.rate
        sent = 0
        starved = False

        def __init__(self, sock, cmd_channel):
            super().__init__(sock, cmd_channel)
            if a.starve_file and os.path.exists(a.starve_file):
                os.remove(a.starve_file)
                self.starved = True

        def send(self, data):
            if self.starved:
                self.del_channel()
                return 0
            if a.hold_after > 0 and (not a.hold_file or os.path.exists(a.hold_file)):
                room = a.hold_after - self.sent
                if room <= 0:
                    self.del_channel()  # no more writes are asked for; the socket stays open
                    return 0
                data = data[:room]
            n = super().send(data)
            self.sent += n
            return n
    Handler.dtp_handler = Paced

server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(handle_exit=True)

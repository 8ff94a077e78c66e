#!/usr/bin/env bash
# Installs what is missing, builds, starts AppServer with its demo data on 127.0.0.1, then the client.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh" "$here/build"
bin="$here/build/bin"

port=${BELQ_PORT:-211}
if [ "$(id -u)" -ne 0 ] && [ "$port" -lt 1024 ]; then
  port=2111   # ports below 1024 need root; the client follows BELQ_PORT
fi
export BELQ_PORT=$port

if [ ! -x "$bin/AppServer" ]; then
  echo "AppServer is not built yet: nothing to start."
  exit 1
fi
data="$here/build/demo-data"
mkdir -p "$data"
# The server prints "PORT n" on its standard output once it listens; nothing else goes there.
ready=$(mktemp)
"$bin/AppServer" --data "$data" --listen 127.0.0.1 --port "$port" --demo >"$ready" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$ready"' EXIT
# The first start builds the demo account set; wait until the server says it listens (a test
# connection would be logged by the server as a failed TLS handshake).
for _ in $(seq 1 600); do
  if grep -q '^PORT ' "$ready"; then break; fi
  if ! kill -0 $server 2>/dev/null; then echo "AppServer did not start (its reason is above; is port $port free?)."; exit 1; fi
  sleep 0.2
done
if ! grep -q '^PORT ' "$ready"; then echo "AppServer did not listen within two minutes."; exit 1; fi
echo "AppServer listens on 127.0.0.1 port $port (data in $data)."
echo "Demo log-in: company account \"demo\", password \"${BELQ_DEMO_PASSWORD:-demo}\"; user \"admin\" with an empty password."
if [ -x "$bin/Belquarin" ]; then
  "$bin/Belquarin"
else
  echo "The client Belquarin is not built yet; the server keeps running until you press Ctrl+C."
  wait $server
fi

# Sourced, not run: starts the simulated controller on a pseudo-terminal.

# start_ptyserve SERVER DIR [SERVER_ARGS...]: starts vantrix-ptyserve with its
# output and log in DIR and waits for the terminal it serves; sets served_pty
# and serve_pid. Its standard input is a pipe this shell holds on descriptor 3:
# when the shell ends, the server sees the end of its input and stops too.
start_ptyserve() {
  local serve="$1" dir="$2"
  shift 2
  mkfifo "$dir/serve.in"
  "$serve" "$@" < "$dir/serve.in" > "$dir/pty.txt" 2> "$dir/ptyserve.log" &
  serve_pid=$!
  exec 3> "$dir/serve.in"
  for _ in $(seq 50); do [ -s "$dir/pty.txt" ] && break; sleep 0.1; done
  served_pty="$(head -1 "$dir/pty.txt")"
  if [ -z "$served_pty" ]; then
    echo "vantrix-ptyserve gave no terminal" >&2
    cat "$dir/ptyserve.log" >&2
    return 1
  fi
}

# Sourced by the install scripts: quadrant_apt_get runs apt-get as given, waiting while another apt (an
# unattended upgrade, a second build's install) holds one of its locks, up to ten minutes in all.
# dpkg's own lock is waited for by apt itself (DPkg::Lock::Timeout); the lists' lock, which apt-get
# update takes, and the archives' are not, so a refusal that names a lock is retried every 5 seconds.
# The command's own messages are shown; its exit status is returned.
quadrant_apt_get() {  # quadrant_apt_get [sudo] apt-get ARGS...
    local errors status waited=0
    errors=$(mktemp)
    while :; do
        status=0
        LC_ALL=C "$@" -o DPkg::Lock::Timeout=600 2>"$errors" || status=$?
        if ((status != 0)) && grep -q "Could not get lock\|Unable to lock" "$errors" && ((waited < 600)); then
            ((waited == 0)) && echo "quadrant: another apt holds its lock; waiting for it (up to 10 minutes)" >&2
            sleep 5
            waited=$((waited + 5))
            continue
        fi
        cat "$errors" >&2
        rm -f "$errors"
        return "$status"
    done
}

#!/bin/sh
# Runs the launcher against a fake installation: the first start copies the defaults, a second
# start keeps the user's edited files, and a relative file argument reaches Kestrion absolute.
set -eu
launcher_in=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/share" "$work/bin" "$work/home" "$work/cwd"
cp -R "$data" "$work/share/kestrion"
# A stand-in for the program: it records where it ran and with which arguments.
cat > "$work/bin/kestrion" <<'FAKE'
#!/bin/sh
pwd > "$KESTRION_TEST_OUT"
printf '%s\n' "$@" >> "$KESTRION_TEST_OUT"
FAKE
chmod +x "$work/bin/kestrion"
sed -e "s|@KESTRION_DATA_DIR@|$work/share/kestrion|" -e "s|@KESTRION_BIN_DIR@|$work/bin|" "$launcher_in" > "$work/launcher"
chmod +x "$work/launcher"

export XDG_DATA_HOME="$work/home" KESTRION_TEST_OUT="$work/out"
(cd "$work/cwd" && "$work/launcher" runs.LAP /abs/other.LAP)
user="$work/home/kestrion"
[ "$(sed -n 1p "$work/out")" = "$user" ] || { echo "not started in $user"; exit 1; }
[ "$(sed -n 2p "$work/out")" = "$work/cwd/runs.LAP" ] || { echo "relative argument not made absolute"; exit 1; }
[ "$(sed -n 3p "$work/out")" = "/abs/other.LAP" ] || { echo "absolute argument changed"; exit 1; }
for f in TrackDat.Dat Directry.TXT README.TXT samples/kestrel-setups.LAP; do
    [ -e "$user/$f" ] || { echo "$f not copied"; exit 1; }
done
cmp -s "$data/TrackDat.Dat" "$user/TrackDat.Dat" || { echo "TrackDat.Dat differs"; exit 1; }

printf 'my track\r\n1\r\n2\r\n' > "$user/TrackDat.Dat"
printf '/my/setups\r\n' > "$user/Directry.TXT"
"$work/launcher"
[ "$(cat "$user/TrackDat.Dat")" = "$(printf 'my track\r\n1\r\n2\r\n')" ] || { echo "TrackDat.Dat overwritten"; exit 1; }
[ "$(cat "$user/Directry.TXT")" = "$(printf '/my/setups\r\n')" ] || { echo "Directry.TXT overwritten"; exit 1; }
echo "launcher ok"

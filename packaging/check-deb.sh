#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, its dependencies, that its programs run
# from the unpacked tree, and that apt can install it on this machine (simulated).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
# dpkg-shlibdeps (dpkg-dev) finds the package's library dependencies.
ensure_packages "${KESTRION_BUILD_PACKAGES[@]}" dpkg-dev file
build=build-deb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRION_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target kestrion kestrion-cli kestrion-cli-qt >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kestrion_*.deb | head -n 1)
echo "Built $deb"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for expected in ./usr/bin/kestrion ./usr/bin/kestrion-cli ./usr/bin/kestrion-launcher \
                ./usr/share/applications/org.kestrion.Kestrion.desktop \
                ./usr/share/metainfo/org.kestrion.Kestrion.metainfo.xml \
                ./usr/share/mime/packages/org.kestrion.Kestrion.xml \
                ./usr/share/icons/hicolor/scalable/apps/org.kestrion.Kestrion.svg \
                ./usr/share/icons/hicolor/48x48/apps/org.kestrion.Kestrion.png \
                ./usr/share/kestrion/TrackDat.Dat ./usr/share/kestrion/Directry.TXT \
                ./usr/share/kestrion/README.TXT ./usr/share/kestrion/samples/kestrel-setups.LAP \
                ./usr/share/doc/kestrion/copyright ./usr/libexec/kestrion/kestrion-cli-qt; do
    grep -qx "$expected" <<<"$files" || { echo "missing from the package: $expected" >&2; exit 1; }
done
grep -q 'kestrion-cli-qt\.so' <<<"$files" && { echo "the package still holds the old Qt module" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libxxhash0; do
    grep -q "$lib" <<<"$depends" || { echo "the package does not depend on $lib" >&2; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || { echo "wrong section" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[ "$("$root/usr/bin/kestrion-cli" --version)" = "kestrion-cli 1.1" ]
[ "$("$root/usr/bin/kestrion" --version)" = "kestrion 1.1" ]
# The unpacked kestrion-cli finds its companion where the package put it, and links no Qt itself.
if ldd "$root/usr/bin/kestrion-cli" | grep -q libQt; then
    echo "kestrion-cli links Qt" >&2
    exit 1
fi
"$root/usr/bin/kestrion-cli" --dir "$root/usr/share/kestrion" chart "$root/usr/share/kestrion/samples/kestrel-setups.LAP" \
    --mode speed --out "$root/chart.png" >/dev/null
[ "$(head -c 4 "$root/chart.png" | tail -c 3)" = PNG ]
grep -q '^Exec=kestrion-launcher %F$' "$root/usr/share/applications/org.kestrion.Kestrion.desktop"
grep -q '/usr/share/kestrion' "$root/usr/bin/kestrion-launcher"
grep -q '^Comment: SPDX-License-Identifier: GPL-3.0-or-later$' "$root/usr/share/doc/kestrion/copyright"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/usr/share/metainfo/org.kestrion.Kestrion.metainfo.xml"

if [ "$(id -u)" -eq 0 ]; then
    apt-get install --simulate -qq "./$deb" >/dev/null
    echo "apt-get can install $deb"
fi
echo "package ok"

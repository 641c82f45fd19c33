#!/usr/bin/env bash
# check_package.sh BUILD_DIR: packages the already built tree in BUILD_DIR with CPack into a
# temporary folder and checks the package. Fails (status 1) naming every check that failed.
set -uo pipefail
build=$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/lumivane-package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli help2man; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

start=$(date +%s)
if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log" >&2
    echo "cpack failed (is the tree fully built?)" >&2
    exit 1
fi
debs=("$work"/out/lumivane_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "no lumivane_<version>_amd64.deb made" >&2; exit 1; }
deb=${debs[0]}
echo "packaged in $(($(date +%s) - start)) s: $(basename "$deb")"

# Every file at its place.
id=example.tavrel.Lumivane
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
    /usr/bin/lumivane /usr/bin/lumivane-cli /usr/bin/lumivane-sim
    /usr/share/applications/$id.desktop
    /usr/share/icons/hicolor/scalable/apps/$id.svg
    /usr/share/metainfo/$id.metainfo.xml
    /usr/lib/udev/rules.d/70-lumivane.rules
    /usr/share/man/man1/lumivane.1.gz /usr/share/man/man1/lumivane-cli.1.gz
    /usr/share/man/man1/lumivane-sim.1.gz
    /usr/share/bash-completion/completions/lumivane-cli
    /usr/share/doc/lumivane/copyright /usr/share/doc/lumivane/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/contents" || fail "$file is not in the package"
done

# Dependencies worked out from the programs' libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libqt6serialport6 libqcustomplot2.1-qt6 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends does not name $library: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"

# The udev rule: sorts before 73-seat-late.rules, matches the instrument's USB identity.
rule="$root/usr/lib/udev/rules.d/70-lumivane.rules"
[[ "70-lumivane.rules" < "73-seat-late.rules" ]] || fail "the udev rule sorts after 73-seat-late.rules"
tty_rule=$(grep -E '^SUBSYSTEM=="tty"' "$rule")
for key in 'ATTRS{idVendor}=="1209"' 'ATTRS{idProduct}=="0101"' 'TAG+="uaccess"' \
    'GROUP="dialout"' 'ENV{ID_MM_DEVICE_IGNORE}="1"'; do
    [[ $tty_rule == *"$key"* ]] || fail "the udev rule for the port lacks $key"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -q '^Categories=.*Science;' "$root/usr/share/applications/$id.desktop" ||
    fail "the desktop entry is not in the Science category"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli validate"
grep -qF '<modalias>usb:v1209p0101d*</modalias>' "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo provides no modalias for the instrument"

for program in lumivane lumivane-cli lumivane-sim; do
    zcat "$root/usr/share/man/man1/$program.1.gz" | grep -qi "^\.TH \"*$program" ||
        fail "the manual page of $program has no title"
done
bash -n "$root/usr/share/bash-completion/completions/lumivane-cli" || fail "bash completion syntax"
head -1 "$root/usr/share/doc/lumivane/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"

# lintian: no error; warnings are listed.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

# The packaged programs run from the unpacked folder.
version=$(dpkg-deb -f "$deb" Version)
for program in lumivane lumivane-cli lumivane-sim; do
    out=$(timeout 30 "$root/usr/bin/$program" --version) || fail "$program --version failed"
    [[ $(head -1 <<<"$out") == "$program $version" ]] || fail "$program --version: $out"
    [[ $(sed -n 2p <<<"$out") == "Source revision: "* ]] || fail "$program --version: $out"
done
home="$work/home"
mkdir -p "$home"
out=$(cd "$work" && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    QT_QPA_PLATFORM=offscreen LUMIVANE_EXIT_AFTER_FIRST_PAINT=1 \
    timeout 120 "$root/usr/bin/lumivane" --simulate 2>&1) || fail "lumivane --simulate: $out"
grep -q "first paint" <<<"$out" || fail "lumivane --simulate did not paint: $out"

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed in $(($(date +%s) - start)) s"

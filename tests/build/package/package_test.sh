#!/usr/bin/env bash
# The Debian package as a distribution and a user meet it.
# Both ways to make it: scripts/package, and a plain `cpack` in the build
# folder of the tests. scripts/test makes the first beside its builds and
# hands it over in VELDRIN_PACKAGE_DEB; without it this test makes it.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION BUILD_DIR
set -uo pipefail
src=$1 work=$2 version=$3 build=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
# scripts/package fails on any lintian error or warning.
if [ -n "${VELDRIN_PACKAGE_DEB:-}" ]; then
    deb=$VELDRIN_PACKAGE_DEB
elif ! deb=$(VELDRIN_PACKAGE_BUILD="$work/build" VELDRIN_JOBS=${VELDRIN_JOBS:-4} "$src/scripts/package" | tail -n 1); then
    echo "FAIL: scripts/package"
    exit 1
fi
[ -f "$deb" ] || { echo "FAIL: no package at '$deb'"; exit 1; }
[ "$(basename "$deb")" = "veldrin_${version}-1_$(dpkg --print-architecture).deb" ] \
    || fail "package named $(basename "$deb")"

# check_package DEB [static]: the control file, the files, the programs in it;
# with `static`, programs that link the C++ runtime in (no libstdc++6 needed).
check_package() {
    local deb=$1 root listing libraries=(libc6 libncursesw6 libstdc++6)
    [ "${2:-}" = static ] && libraries=(libc6 libncursesw6)
    # --- the control file --------------------------------------------------------
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = veldrin ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "${version}-1" ] || fail "Version: $(field Version)"
    [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
    for library in "${libraries[@]}"; do
        field Depends | grep -q "$library" || fail "Depends does not name $library: $(field Depends)"
    done
    field Description | awk 'length > 80 { bad = 1 } END { exit bad }' || fail "a description line is over 80 columns"

    # --- its files ---------------------------------------------------------------
    listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||')
    for path in usr/bin/veldrin usr/bin/tallymar usr/share/man/man1/veldrin.1.gz usr/share/man/man1/tallymar.1.gz usr/share/man/man5/veldrin-json.5.gz \
                usr/share/doc/veldrin/copyright usr/share/doc/veldrin/changelog.Debian.gz \
                usr/share/doc/veldrin/README.md usr/share/doc/veldrin/NEWS.gz usr/share/doc/veldrin/LICENSE \
                usr/share/bash-completion/completions/veldrin usr/share/bash-completion/completions/tallymar \
                usr/share/zsh/vendor-completions/_veldrin usr/share/zsh/vendor-completions/_tallymar; do
        grep -qx "$path" <<< "$listing" || fail "the package has no $path"
    done
    grep -q '^usr/local\|^etc/' <<< "$listing" && fail "files outside /usr: $(grep '^usr/local\|^etc/' <<< "$listing")"
    root=$work/root
    rm -rf "$root"
    dpkg-deb -x "$deb" "$root"
    for program in veldrin tallymar; do
        binary=$root/usr/bin/$program
        # Whole outputs first: grep -q would end a pipe early and fail it.
        dynamic=$(readelf -d "$binary") segments=$(readelf -lW "$binary") header=$(readelf -h "$binary")
        symbols=$(nm -D "$binary") sections=$(readelf -S "$binary")
        grep -q BIND_NOW <<< "$dynamic" || fail "$program: not linked with -z now"
        grep -q GNU_RELRO <<< "$segments" || fail "$program: no read-only relocations"
        grep -q 'DYN (Position-Independent' <<< "$header" || fail "$program: not position-independent"
        grep -q __stack_chk_fail <<< "$symbols" || fail "$program: no stack protector"
        grep -q '_chk@' <<< "$symbols" || fail "$program: no fortified functions"
        grep -q '\.debug_info' <<< "$sections" && fail "$program: not stripped"
        [ "$("$binary" --version)" = "$program $version" ] || fail "$program --version: $("$binary" --version)"
    done
    zcat "$root/usr/share/doc/veldrin/changelog.Debian.gz" | head -n 1 | grep -q "^veldrin (${version}-1) " \
        || fail "changelog.Debian does not begin with ${version}-1"
    zcat "$root/usr/share/doc/veldrin/NEWS.gz" | grep -q "^${version} (" || fail "NEWS.gz has no entry for $version"
    grep -q '^License: Expat' "$root/usr/share/doc/veldrin/copyright" || fail "copyright names no licence"
}
check_package "$deb"

# A plain cpack in the build folder makes the same package; lintian too.
if (cd "$build" && cpack -G DEB -B "$work/plain" >"$work/cpack.log" 2>&1); then
    plain=$(ls "$work"/plain/veldrin_*.deb 2>/dev/null)
    if [ -f "$plain" ]; then
        if command -v lintian >/dev/null && ! lintian --fail-on error,warning "$plain"; then
            fail "lintian on the package of a plain cpack"
        fi
        rm -rf "$work/root"
        # The build of the tests links the runtime in unless it was told not to.
        runtime=static
        grep -q '^VELDRIN_STATIC_RUNTIME:BOOL=OFF' "$build/CMakeCache.txt" && runtime=system
        check_package "$plain" "$runtime"
    else
        fail "cpack made no package: $(tail -n 5 "$work/cpack.log")"
    fi
else
    fail "cpack in the build folder: $(tail -n 5 "$work/cpack.log")"
fi

# --- installed and removed, where this run may change the system -------------
# Only in CI, as root, and never over a veldrin the machine already has.
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && ! dpkg-query -W veldrin >/dev/null 2>&1; then
    if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
        [ "$(/usr/bin/veldrin --version)" = "veldrin $version" ] || fail "the installed veldrin: $(/usr/bin/veldrin --version)"
        [ "$(/usr/bin/tallymar --version)" = "tallymar $version" ] || fail "the installed tallymar"
        dpkg -L veldrin | grep -q /usr/share/bash-completion/completions/veldrin || fail "dpkg -L lists no completion"
        dpkg -r veldrin >>"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(tail -n 3 "$work/dpkg.log")"
        [ -e /usr/bin/veldrin ] && fail "dpkg -r left /usr/bin/veldrin"
        dpkg-query -W -f='${Status}' veldrin 2>/dev/null | grep -q 'install ok installed' && fail "still installed"
    else
        fail "dpkg -i: $(tail -n 5 "$work/dpkg.log")"
    fi
else
    echo "not installed with dpkg (only in CI as root, on a machine without veldrin)"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package: all checks passed"

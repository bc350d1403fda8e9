# Installs the Debian packages given as arguments when any of them is missing (as root, or
# through sudo). Sourced by ./run and ./test.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing the Debian packages that are missing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Please install them as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# A German locale, so that the tests can check that numbers keep "." under a comma locale.
ensure_comma_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return 0
    ensure_packages locales || return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && sudo=(sudo)
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null ||
        echo "Note: the locale de_DE.UTF-8 could not be made; the tests that need it will skip."
}

# What building the program needs. Qt Charts' CMake package needs the OpenGL module's, which
# Debian's qt6-charts-dev does not pull in. kestrion-cli writes its JSON with nlohmann-json.
KESTRION_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
                         libboost-math-dev nlohmann-json3-dev libsqlite3-dev libxxhash-dev
                         fonts-liberation)

# What the formatting and static checks of CI need.
KESTRION_CHECK_PACKAGES=(clang-format-14 clang-tidy-14)

# What the fuzz step of CI needs: clang, libFuzzer with the sanitizer runtimes, and the symbolizer
# that turns their reports into file names and lines.
KESTRION_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)

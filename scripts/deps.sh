#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the app need.
# Sourced by scripts/run, scripts/test, scripts/bench, scripts/fuzz and
# scripts/check-format; quick when all are present.
set -euo pipefail

tamberlo_packages=(
    build-essential cmake pkg-config ccache git
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libcurl4-openssl-dev
    libasound2-dev libjack-jackd2-dev jackd2
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libgtk-3-dev libwebkit2gtk-4.0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool python3-xlib python3-jack-client x11-utils sox
    # The window tests run under real window managers (openbox; icewm with its
    # task bar), on desktops scaled 2x (xsettingsd serves its settings) and
    # 1.5x (Ubuntu's dconf key, compiled by dconf-cli), and click through XTEST.
    openbox icewm xsettingsd dconf-cli libxtst-dev
    # The app reads Ubuntu's per-display scale itself (DesktopScale) when the
    # framework's read of it runs out of time.
    libdconf-dev
    # Free faces the machine draws with (a mono face with typewriter metrics).
    fonts-liberation2 fonts-dejavu-core
    # Embedded in the app at build time (resources/CMakeLists.txt): handwriting and
    # condensed display faces.
    fonts-kristi fonts-bebas-neue
    # scripts/fuzz: clang with libFuzzer, the symbolizer for its reports, time for peak memory.
    clang-14 libclang-rt-14-dev llvm-14 time
    # The demo reel's benchmark compares its install with unzip of the same archive.
    unzip
    # Backups are zip archives (ZIP64 past 4 GiB) written and read through libzip;
    # their benchmark compares a backup with zip -0 of the same reel folder.
    libzip-dev zip
    # Every XML file we read must be well-formed; expat decides that (XmlReadGate).
    libexpat1-dev
    # Imports at another rate are resampled through libsoxr; lame makes the MP3
    # seed that the import's tests and fuzzing start from.
    libsoxr-dev lame
    # scripts/check-format: the layout every C++ file of ours keeps.
    clang-format-14
)

# tamberlo_install_deps [package...]: the given packages, else all of the above.
tamberlo_install_deps()
{
    local wanted=("$@")
    [ ${#wanted[@]} -gt 0 ] || wanted=("${tamberlo_packages[@]}")
    local missing=()
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    # jackd2 asks whether to enable realtime scheduling; answer no without a prompt.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections

    # Another install (a fresh machine's automatic updates, say) may hold the
    # package locks: apt waits for them itself, and an update that still
    # finds its lock taken is tried again, all within ten minutes.
    local wait_s=600
    local apt=($sudo apt-get -o "DPkg::Lock::Timeout=$wait_s")
    local told="" deadline=$((SECONDS + wait_s))
    tamberlo_say_lock_holder told
    until "${apt[@]}" update -qq; do
        local holder
        holder=$(tamberlo_lock_holder)
        if [ -z "$holder" ] || [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        tamberlo_say_lock_holder told
        sleep 5
    done
    tamberlo_say_lock_holder told
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# tamberlo_lock_holder: the process ("name (pid N)") holding one of apt's or
# dpkg's locks, or nothing when none is held.
tamberlo_lock_holder()
{
    command -v lslocks >/dev/null || return 0
    local status="" lists="" archives=""
    eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d \
        archives Dir::Cache::archives/d 2>/dev/null)"
    local admin="${status%/*}"
    local locks=("$admin/lock-frontend" "$admin/lock" "${lists%/}/lock" "${archives%/}/lock")
    local pid command path lock
    while read -r pid command path; do
        for lock in "${locks[@]}"; do
            if [ "$path" = "$lock" ]; then
                echo "$command (pid $pid)"
                return 0
            fi
        done
    done < <(lslocks --noheadings --raw --output PID,COMMAND,PATH 2>/dev/null)
}

# tamberlo_say_lock_holder FLAG: says once (while the variable named FLAG is
# empty) which process the install waits for, when one holds a lock.
tamberlo_say_lock_holder()
{
    local -n said="$1"
    [ -z "$said" ] || return 0
    local holder
    holder=$(tamberlo_lock_holder)
    [ -n "$holder" ] || return 0
    echo "Waiting for another package install to finish (held by $holder)…"
    said=yes
}

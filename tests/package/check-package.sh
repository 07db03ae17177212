#!/usr/bin/env bash
# Checks of the Debian package made from the default build, one step a CTest test:
#   check-package.sh build DIR CPACK_CONFIG   make DIR/velmora_<version>_<arch>.deb afresh
#   check-package.sh STEP DIR                 check it: layout, lintian, desktop_entry,
#                                             metainfo, manual, installed_run
set -uo pipefail
step=$1
dir=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ "$step" == build ]]; then
  rm -rf "$dir"
  mkdir -p "$dir"
  # CPack installs the build tree as it is (stripping the program) and packs it.
  cpack --config "$3" -B "$dir" >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log" >&2; fail "cpack"; }
  debs=("$dir"/velmora_*.deb)
  [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "cpack made no single velmora_*.deb in $dir"
  echo "made ${debs[0]}"
  exit 0
fi

deb=$(ls "$dir"/velmora_*.deb 2>/dev/null | head -1)
[[ -f "$deb" ]] || fail "no package in $dir (the test package_build makes it)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package's files in a root of their own.
unpack() {
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
}

case "$step" in
  layout)
    version=$(dpkg-deb -f "$deb" Version)
    arch=$(dpkg-deb -f "$deb" Architecture)
    [[ "$(basename "$deb")" == "velmora_${version}_${arch}.deb" ]] || fail "file name $(basename "$deb") for $version/$arch"
    [[ "$arch" == "$(dpkg --print-architecture)" ]] || fail "architecture $arch"

    # Every file the package holds, with its mode and owner; nothing more, nothing less.
    want=$(
      {
        echo "-rwxr-xr-x root/root ./usr/bin/velmora"
        echo "-rwxr-xr-x root/root ./usr/bin/velmora-serve"
        echo "-rw-r--r-- root/root ./usr/share/applications/velmora.desktop"
        echo "-rw-r--r-- root/root ./usr/share/metainfo/io.github.velmora.Velmora.metainfo.xml"
        for size in 16 22 24 32 48 64 128 256; do
          echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x${size}/apps/velmora.png"
        done
        echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/velmora.svg"
        echo "-rw-r--r-- root/root ./usr/share/man/man1/velmora.1.gz"
        echo "-rw-r--r-- root/root ./usr/share/man/man1/velmora-serve.1.gz"
        echo "-rw-r--r-- root/root ./usr/share/doc/velmora/changelog.gz"
        echo "-rw-r--r-- root/root ./usr/share/doc/velmora/copyright"
      } | sort
    )
    listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c"
    got=$(awk '$1 !~ /^d/ {print $1, $2, $6}' <<<"$listing" | sort)
    if [[ "$got" != "$want" ]]; then
      diff <(echo "$want") <(echo "$got") >&2
      fail "the package's files differ from the layout (< wanted, > found)"
    fi
    # Folders: root's, 0755, and none outside /usr.
    awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root" || $6 !~ /^\.\/(usr\/.*)?$/) {print; bad=1} END {exit bad}' \
      <<<"$listing" >&2 || fail "a folder with the wrong owner, mode or place"

    unpack
    r="$work/root/usr"
    for program in velmora velmora-serve; do
      file -b "$r/bin/$program" | grep -q 'ELF.*, stripped' || fail "$program is not stripped: $(file -b "$r/bin/$program")"
    done
    for size in 16 22 24 32 48 64 128 256; do
      file -b "$r/share/icons/hicolor/${size}x${size}/apps/velmora.png" | grep -q "^PNG image data, $size x $size," ||
        fail "the ${size} px icon is $(file -b "$r/share/icons/hicolor/${size}x${size}/apps/velmora.png")"
    done
    # Compressed as Debian wants: gzip with neither file name nor time stamp inside.
    for gz in "$r/share/man/man1/velmora.1.gz" "$r/share/man/man1/velmora-serve.1.gz" "$r/share/doc/velmora/changelog.gz"; do
      gzip -t "$gz" || fail "$gz is no gzip file"
      header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
      [[ "${header:6:10}" == "0000000000" ]] || fail "$gz keeps a name or time stamp (header $header)"
    done
    zcat "$r/share/doc/velmora/changelog.gz" | head -1 | grep -qF "velmora ($version) " || fail "the changelog's first entry is not $version"

    # Depends: the libraries read from the binary and the programs it starts.
    depends=$(dpkg-deb -f "$deb" Depends)
    for need in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0 libcurl4 libssl3 libglib2.0-bin xdg-user-dirs; do
      grep -qE "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
    done
    # Recommends: the fonts the page draws its text and icons with.
    recommends=$(dpkg-deb -f "$deb" Recommends)
    for need in fonts-inter fonts-noto-color-emoji; do
      grep -qE "(^|, )$need( |,|$)" <<<"$recommends" || fail "Recommends lacks $need: $recommends"
    done
    echo "layout, modes, icons, compression, Depends and Recommends are right"
    ;;

  lintian)
    # Every tag is shown (informational ones too); an error or a warning fails.
    out=$(lintian --info --display-info --fail-on error,warning "$deb" 2>&1)
    rc=$?
    echo "$out"
    [[ $rc -eq 0 ]] || fail "lintian found errors or warnings"
    ;;

  desktop_entry)
    unpack
    desktop-file-validate "$work/root/usr/share/applications/velmora.desktop" || fail "desktop-file-validate"
    entry="$work/root/usr/share/applications/velmora.desktop"
    for line in "Exec=velmora" "Icon=velmora" "Categories=Office;Utility;" "Name[ru]=" "Comment=" "Comment[ru]="; do
      grep -q "^$(sed 's/[][]/\\&/g' <<<"$line")" "$entry" || fail "the desktop entry has no $line"
    done
    echo "the desktop entry is valid"
    ;;

  metainfo)
    unpack
    xml="$work/root/usr/share/metainfo/io.github.velmora.Velmora.metainfo.xml"
    appstreamcli validate --no-net --pedantic "$xml" || fail "appstreamcli validate"
    version=$(dpkg-deb -f "$deb" Version)
    grep -q "<release version=\"$version\"" "$xml" || fail "the metainfo names no release $version"
    grep -q '<launchable type="desktop-id">velmora.desktop</launchable>' "$xml" || fail "the metainfo launches no velmora.desktop"
    ;;

  manual)
    unpack
    man1="$work/root/usr/share/man/man1/velmora.1.gz"
    # As lintian reads it: groff's warnings of the page formatted at a terminal's width.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$man1" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "man --warnings: $warnings"
    # Every option --help names is described in the page.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man1" 2>/dev/null)
    options=$(LD_LIBRARY_PATH='' "$work/root/usr/bin/velmora" --help | grep -oE -- '--[a-z-]+' | sort -u)
    [[ -n "$options" ]] || fail "velmora --help names no option"
    for option in $options; do
      grep -qF -- "$option" <<<"$text" || fail "the manual page does not describe $option"
    done
    echo "the manual page formats cleanly and describes $(wc -w <<<"$options") options"
    ;;

  installed_run)
    unpack
    # The copy must run as installed: its folder, the package's usr/bin, is put at
    # /usr/local/bin in a mount namespace of this test only (a user namespace where the
    # test is no root), so that nothing of the system changes.
    if ! unshare --map-root-user --mount true 2>/dev/null && ! unshare --mount true 2>/dev/null; then
      echo "SKIP: no mount namespace may be made here" >&2
      exit 77
    fi
    ns=(unshare --mount)
    [[ $(id -u) -ne 0 ]] && ns=(unshare --map-root-user --mount)
    before=$(cd "$work/root" && find . | sort)
    mkdir -p "$work/home" "$work/xdg" "$work/config" "$work/runtime"
    chmod 700 "$work/runtime"
    env -u XDG_DATA_DIRS HOME="$work/home" XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/config" \
      XDG_RUNTIME_DIR="$work/runtime" "${ns[@]}" sh -c \
      'mount --bind "$1" /usr/local/bin && exec /usr/local/bin/velmora --serve --port 0' \
      sh "$work/root/usr/bin" >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 300); do
      (($(wc -l <"$work/out") > 0)) && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    address=$(head -1 "$work/out")
    if ! [[ "$address" =~ ^http://127\.0\.0\.1:([0-9]+)/\?token=([0-9a-f]{64})$ ]]; then
      kill "$pid" 2>/dev/null
      cat "$work/err" >&2
      fail "the installed copy printed no address: '$address'"
    fi
    port=${BASH_REMATCH[1]} token=${BASH_REMATCH[2]}
    answer=$(python3 - "$port" "$token" <<'EOF'
import json, sys, urllib.request
port, token = sys.argv[1], sys.argv[2]
request = urllib.request.Request(f"http://127.0.0.1:{port}/api/call",
                                 data=json.dumps({"op": "GetProfiles", "args": []}).encode(),
                                 headers={"X-Velmora-Token": token, "Content-Type": "application/json"})
with urllib.request.urlopen(request, timeout=30) as response:
    print(response.status, json.dumps(json.load(response)["result"], ensure_ascii=False))
EOF
    )
    kill -TERM "$pid"
    wait "$pid"
    echo "GetProfiles: $answer"
    [[ "$answer" == 200\ * ]] || fail "the call was not answered"
    data="$work/xdg/Velmora"
    [[ -f "$data/panel.db" && -f "$data/config.json" ]] || fail "no data under \$XDG_DATA_HOME/Velmora: $(ls -A "$data" 2>&1)"
    [[ -d "$data/scripts" ]] || fail "no scripts folder in \$XDG_DATA_HOME/Velmora"
    [[ ! -e "$work/home/.local/share/Velmora" ]] || fail "data under ~/.local/share despite XDG_DATA_HOME"
    after=$(cd "$work/root" && find . | sort)
    if [[ "$before" != "$after" ]]; then
      diff <(echo "$before") <(echo "$after") >&2
      fail "the installed copy wrote beside itself"
    fi
    echo "the installed copy answered and keeps its data in \$XDG_DATA_HOME/Velmora only"
    ;;

  *)
    fail "unknown step $step"
    ;;
esac

#!/usr/bin/env bash
# Fetches the upstream source tarballs of the libraries the browser build compiles
# itself, from Debian's source packages, into $1 (one folder a library).
# Uses a private apt state so the system's package lists stay untouched.
set -euo pipefail
dest=$1
mkdir -p "$dest/apt/lists/partial" "$dest/tar"
src_list=$dest/apt/sources.list
# The archive the machine already installs from, as a deb-src entry; the suites are
# the system's own and unstable (the only one whose Recast/Detour tarball is served).
base=/etc/apt/sources.list.d/debian.sources
if [ -f "$base" ]; then
  uri=$(awk '/^URIs:/{print $2; exit}' "$base")
else
  uri=$(awk '$1=="deb"{print $2; exit}' /etc/apt/sources.list)
fi
[ -n "$uri" ] || { echo "fetch-sources: no Debian archive found in the apt configuration" >&2; exit 1; }
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb-src $uri $release main" > "$src_list"
echo "deb-src $uri sid main" >> "$src_list"
apt_opts=(-o Dir::Etc::SourceList="$src_list" -o Dir::Etc::SourceParts=/nonexistent
          -o Dir::State::Lists="$dest/apt/lists" -o Debug::NoLocking=1)
apt-get "${apt_opts[@]}" update -qq
# package/suite  folder
while read -r pkg dir; do
  [ -d "$dest/$dir" ] && continue
  # Only the upstream tarball (*.orig.tar.*): the build needs no Debian packaging.
  line=$(apt-get "${apt_opts[@]}" source --print-uris "$pkg" 2>/dev/null | grep -E "\.orig\.tar\.[a-z]+' " | head -1)
  [ -n "$line" ] || { echo "fetch-sources: no source tarball for $pkg" >&2; exit 1; }
  url=$(echo "$line" | awk '{print $1}' | tr -d "'")
  file=$(echo "$line" | awk '{print $2}')
  sum=$(echo "$line" | awk '{print $4}' | sed 's/^SHA256://')
  if [ ! -f "$dest/tar/$file" ]; then
    /usr/lib/apt/apt-helper download-file "$url" "$dest/tar/$file.part" "SHA256:$sum" 2>&1 | grep -v "^W: Download is performed unsandboxed" || true
    [ -s "$dest/tar/$file.part" ] || { echo "fetch-sources: download of $file failed" >&2; exit 1; }
    mv "$dest/tar/$file.part" "$dest/tar/$file"
  fi
  mkdir -p "$dest/$dir.tmp"
  tar xf "$dest/tar/$file" -C "$dest/$dir.tmp" --strip-components=1
  mv "$dest/$dir.tmp" "$dest/$dir"
  echo "fetched $pkg -> $dir"
done <<LIST
libsdl2/$release sdl2
bullet/$release bullet
sqlite3/$release sqlite
imgui/$release imgui
recastnavigation/sid recast
LIST

#!/usr/bin/env bash
# Reads every #include of the libraries and refuses each one that breaks the layer order:
#   fileio/, gesture/  the standard library (and the system's C headers) only
#   net/               + fileio/
#   stroke/            + gesture/
#   training/          + fileio/ gesture/ net/ stroke/
#   service/           + fileio/ gesture/ net/ stroke/ training/
#   cmdline/           + fileio/ gesture/ net/ stroke/ training/ (the command lines of both programs)
#   bus/               + Qt Core and Qt Network; none of the folders above, nor any below
#   session/           + fileio/ gesture/ net/ stroke/ training/ service/ bus/, Qt Core and Network
#   view/              + session/ and all it may include, Qt Gui and Widgets
#   teach/             + view/ and all it may include
#   x11/               the standard library, Qt Core and Gui, and xcb/ (only x11/ and app/ speak to X)
#   cli/               + fileio/ gesture/ net/ stroke/ training/ service/ cmdline/ bus/ session/, Qt Core and Network;
#                      none of view/, teach/, x11/, app/, Qt Gui or Widgets (tarlo-cli runs without a display)
#   app/               everything but tests/ and bench/
# tests/ and bench/ may include anything and are not read.
# usage: CheckIncludeLayers.sh SOURCE_DIR QT_INCLUDE_DIR
# QT_INCLUDE_DIR holds QtCore/, QtWidgets/, ...: it tells which Qt module a <QClass> belongs to.
# Prints one line per refused include and exits 1 if there is any, 0 otherwise.
set -euo pipefail
src="$(cd "$1" && pwd)"
qt="$2"
folders=(fileio gesture net stroke training service cmdline bus session view teach x11 cli app)

# What a folder may include: std, a Qt module (QtCore ...), a folder, or "any".
allowed() {
  case "$1" in
    fileio | gesture) echo "std" ;;
    net) echo "std fileio" ;;
    stroke) echo "std gesture" ;;
    training) echo "std fileio gesture net stroke" ;;
    service | cmdline) echo "std fileio gesture net stroke training" ;;
    bus) echo "std QtCore QtNetwork" ;;
    session) echo "std fileio gesture net stroke training service bus QtCore QtNetwork" ;;
    view) echo "std fileio gesture net stroke training service bus session QtCore QtGui QtNetwork QtWidgets" ;;
    teach) echo "std fileio gesture net stroke training service bus session view QtCore QtGui QtNetwork QtWidgets" ;;
    x11) echo "std xcb QtCore QtGui" ;;
    cli) echo "std fileio gesture net stroke training service cmdline bus session QtCore QtNetwork" ;;
    app) echo "any" ;;
  esac
}

# The layer of an <...> include: std, a Qt module, Qt? (a Qt-like name no module has), xcb (the X
# protocol's C binding) or other.
angle_layer() {
  local name="$1"
  if [[ "$name" =~ ^xcb/ ]]; then
    echo "xcb"
  elif [[ "$name" =~ ^(Qt[A-Za-z]+)/ ]]; then
    echo "${BASH_REMATCH[1]}"
  elif [[ "$name" =~ ^Q[A-Za-z0-9]*$ ]]; then
    local dir
    for dir in "$qt"/Qt*/; do
      if [ -e "$dir$name" ]; then
        basename "$dir"
        return
      fi
    done
    echo "Qt?"
  elif [[ "$name" =~ ^[a-z0-9_]+(\.h)?$ || "$name" =~ ^(sys|netinet|arpa|linux)/[a-z0-9_/]+\.h$ ]]; then
    echo "std"
  else
    echo "other"
  fi
}

# The folder of a "..." include in file: beside the file first, then from the source root.
quoted_layer() {
  local file="$1" name="$2"
  local beside
  beside="$(dirname "$file")/$name"
  if [ -e "$beside" ]; then
    beside="$(realpath -m "$beside")"
    beside="${beside#"$src"/}"
    echo "${beside%%/*}"
  elif [[ "$name" == */* ]]; then
    echo "${name%%/*}"
  else
    echo "unknown"
  fi
}

status=0
for folder in "${folders[@]}"; do
  [ -d "$src/$folder" ] || continue
  permitted=" $(allowed "$folder") $folder "
  while IFS= read -r -d '' file; do
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
      number=$((number + 1))
      [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\<\"])([^\>\"]+)[\>\"] ]] || continue
      name="${BASH_REMATCH[2]}"
      if [ "${BASH_REMATCH[1]}" = "<" ]; then
        layer="$(angle_layer "$name")"
      else
        layer="$(quoted_layer "$file" "$name")"
      fi
      if [ "$permitted" = " any $folder " ]; then
        [[ "$layer" == tests || "$layer" == bench || "$layer" == unknown ]] || continue
      elif [[ "$permitted" == *" $layer "* ]]; then
        continue
      fi
      echo "${file#"$src"/}:$number: $folder/ may not include $name ($layer)"
      status=1
    done <"$file"
  done < <(find "$src/$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | sort -z)
done
exit $status

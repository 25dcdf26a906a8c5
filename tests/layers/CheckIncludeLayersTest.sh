#!/usr/bin/env bash
# The include-layer check on small fixture trees: a tree that keeps the order passes, and each
# planted edge the order forbids fails, naming the file and line.
# usage: CheckIncludeLayersTest.sh CHECKER QT_INCLUDE_DIR
set -euo pipefail
checker="$1"
qt="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree whose every include is allowed: relative and rooted includes, system headers, the Qt
# modules each folder may use, tests that include anything.
clean_tree() {
  local root="$1"
  mkdir -p "$root"/{fileio,gesture,net,stroke,training,cmdline,bus,session,view,teach,x11,cli,app,tests/net}
  printf '#include "FileIo.h"\n#include <fcntl.h>\n' >"$root/fileio/FileReplace.cpp"
  printf '#pragma once\n' >"$root/fileio/FileIo.h"
  printf '#include "Constants.h"\n#include <cmath>\n#include <sys/stat.h>\n' >"$root/gesture/Angles.h"
  printf '#pragma once\n' >"$root/gesture/Constants.h"
  printf '#include "net/Perceptron.h"\n#include "fileio/FileIo.h"\n#include <vector>\n#include <unistd.h>\n' >"$root/net/Perceptron.cpp"
  printf '#pragma once\n' >"$root/net/Perceptron.h"
  printf '#include "gesture/Constants.h"\n#include <vector>\n' >"$root/stroke/Features.cpp"
  printf '#include "gesture/Angles.h"\n#include "net/Perceptron.h"\n#include "stroke/Features.h"\n#include "fileio/FileIo.h"\n' >"$root/training/Run.cpp"
  printf '#include <QTcpSocket>\n#include <QString>\n#include <QtCore/QObject>\n' >"$root/bus/Agent.cpp"
  printf '#include "bus/Agent.h"\n#include "training/Run.h"\n#include "stroke/Features.h"\n#include <QWidget>\n#include <QImage>\n' >"$root/view/View.cpp"
  printf '#include "training/Run.h"\n#include <string>\n' >"$root/cmdline/Args.h"
  printf '#include "bus/Agent.h"\n#include "training/Run.h"\n#include <QObject>\n' >"$root/session/Session.cpp"
  printf '#include "view/View.h"\n#include "session/Session.h"\n#include <QDialog>\n' >"$root/teach/Dialog.cpp"
  printf '#include <xcb/xcb.h>\n#include <QWindow>\n#include <QSocketNotifier>\n' >"$root/x11/Grab.cpp"
  printf '#include "session/Session.h"\n#include "cmdline/Args.h"\n#include "Common.h"\n#include <QTcpSocket>\n' >"$root/cli/Main.cpp"
  printf '#pragma once\n' >"$root/cli/Common.h"
  printf '#include "teach/Dialog.h"\n#include "x11/Grab.h"\n#include "cli/Common.h"\n#include <QMessageBox>\n' >"$root/app/Main.cpp"
  printf '#include "cli/Main.h"\n#include <gtest/gtest.h>\n#include <QWidget>\n' >"$root/tests/net/Test.cpp"
}

clean_tree "$work/clean"
if ! output="$(bash "$checker" "$work/clean" "$qt")"; then
  echo "FAIL: a tree that keeps the order was refused:"
  echo "$output"
  failures=$((failures + 1))
fi

# file | planted line | why it is refused
cases=(
  "fileio/Bad.cpp|#include \"net/Perceptron.h\"|fileio/ may not use net/"
  "net/Bad.cpp|#include \"gesture/GestureTables.h\"|net/ may not use gesture/"
  "stroke/Bad.cpp|#include \"training/GestureNetwork.h\"|stroke/ may not use training/"
  "stroke/Bad.cpp|#include <QPoint>|stroke/ may not use Qt"
  "net/Bad.h|#include \"training/GestureNetwork.h\"|net/ may not use training/"
  "gesture/Bad.cpp|#include \"net/Perceptron.h\"|gesture/ may not use net/"
  "gesture/Bad.cpp|#include <QString>|gesture/ may not use Qt"
  "net/Bad.cpp|#  include <QtCore/QFile>|net/ may not use Qt, however the include is spelled"
  "training/Bad.cpp|#include \"bus/Ivy.h\"|training/ may not use bus/"
  "training/Bad.cpp|#include <gtest/gtest.h>|a library may not use the test framework"
  "bus/Bad.cpp|#include <QWidget>|bus/ may not use Qt Widgets"
  "bus/Bad.cpp|#include <QImage>|bus/ may not use Qt Gui"
  "bus/Bad.cpp|#include \"net/Perceptron.h\"|bus/ may not use net/"
  "view/Bad.cpp|#include \"app/MainFrame.h\"|view/ may not use app/"
  "view/Bad.cpp|#include <QSqlDatabase>|view/ may not use a Qt module outside its list"
  "view/Bad.cpp|#include \"teach/Teaching.h\"|view/ may not use teach/"
  "view/Bad.cpp|#include <xcb/xcb.h>|view/ may not speak to X"
  "session/Bad.cpp|#include <QWidget>|session/ may not use Qt Widgets"
  "session/Bad.cpp|#include \"view/TarloView.h\"|session/ may not use view/"
  "cmdline/Bad.cpp|#include <QString>|cmdline/ may not use Qt"
  "cmdline/Bad.cpp|#include \"bus/Ivy.h\"|cmdline/ may not use bus/"
  "teach/Bad.cpp|#include \"app/MainFrame.h\"|teach/ may not use app/"
  "x11/Bad.cpp|#include \"view/TarloView.h\"|x11/ may not use view/"
  "x11/Bad.cpp|#include <QWidget>|x11/ may not use Qt Widgets"
  "cli/Bad.cpp|#include \"view/TarloView.h\"|cli/ may not use view/"
  "cli/Bad.cpp|#include \"app/MainFrame.h\"|cli/ may not use app/"
  "cli/Bad.cpp|#include <QWidget>|cli/ may not use Qt Widgets"
  "cli/Bad.cpp|#include <QImage>|cli/ may not use Qt Gui"
  "cli/Bad.cpp|#include <xcb/xcb.h>|cli/ may not speak to X"
  "app/Bad.cpp|#include \"tests/support/WaitFor.h\"|app/ may not use tests/"
  "net/sub/Bad.cpp|#include \"../../gesture/Constants.h\"|a relative path that climbs into another folder"
  "gesture/Bad.cpp|#include \"Nowhere.h\"|an include whose layer cannot be told"
)
for row in "${cases[@]}"; do
  IFS='|' read -r file line why <<<"$row"
  tree="$work/case"
  rm -rf "$tree"
  clean_tree "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '// planted\n%s\n' "$line" >"$tree/$file"
  if output="$(bash "$checker" "$tree" "$qt")"; then
    echo "FAIL: not refused: $why ($file: $line)"
    failures=$((failures + 1))
  elif [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ] || [[ "$output" != "$file:2: "* ]]; then
    echo "FAIL: $why: expected one line naming $file:2, got:"
    echo "$output"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures of $((${#cases[@]} + 1)) fixture trees judged wrongly"
  exit 1
fi
echo "all ${#cases[@]} planted edges refused; the clean tree passes"

// Tarlo's own working directory, where the desktop menu entry and scripts/run.sh start it (tarlo
// --home): $TARLO_HOME, else $XDG_DATA_HOME/tarlo, else $HOME/.local/share/tarlo. A first start
// there trains the menu's network into test.dat, so the first stroke is named at once. Qt-free.
#pragma once

#include <string>

namespace tarlo {

// The directory named by the environment; a variable that is empty counts as unset, and an
// XDG_DATA_HOME that is not absolute is ignored, as the XDG base directories say. Empty when
// none of the three variables gives one.
std::string HomeDirectory();

// Creates dir (and its parents) if needed and makes it the working directory; when it has no
// test.dat (of any kind), trains a network with the menu's run and saves it there, saying so in
// one line on stderr first. The training runs on a random sequence of its own, from its start:
// the weights are those of `tarlo-cli train`, and the process's own sequence is left as it was,
// so a later training run from the menu gives what it gives in any other start. False with the
// reason, naming the directory or the file, in *error.
bool EnterHomeDirectory(const std::string& dir, std::string* error);

// Trains that first network into test.dat of the working directory, as above.
bool TrainFirstNetwork(std::string* error);

// When test.dat of the working directory could not be read: keeps it beside, as
// test.dat.damaged (or test.dat.damaged.2, .3 ... when that is taken), named in *keptAs
// (absolute), and trains a first network into test.dat. False with the reason in *error.
bool ReplaceUnreadableNetwork(std::string* keptAs, std::string* error);

} // namespace tarlo

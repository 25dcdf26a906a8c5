// The subcommands of tarlo-cli. Each takes the arguments after its own name and returns the
// process exit status: 0 on success, non-zero after one clear line on stderr.
#pragma once

namespace tarlo::cli {

int RunTrain(int argc, char** argv);
int RunRecognize(int argc, char** argv);
int RunFeatures(int argc, char** argv);
int RunProbe(int argc, char** argv);
int RunServe(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunAct(int argc, char** argv);

} // namespace tarlo::cli

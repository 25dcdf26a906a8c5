/*
 * Chooses a working directory from the environment, enters it, and trains a first network there
 * when nothing bears the weights file's name. The weights file is addressed by its bare name, so
 * training and replacing act on whatever directory is current; EnterHomeDirectory has to succeed
 * first if that is to be the home directory. Failures come back as false with a message in *error.
 */
#include "cmdline/HomeDirectory.h"

#include "fileio/FileIo.h"
#include "net/RandomSource.h"
#include "training/GestureNetwork.h"
#include "training/TrainingDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarlo {

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The first run's learning curve is of no use here: nothing shows it.
class CNoCurve final : public ICurveCanvas {
public:
    CRect GetClipBox() const override { return {}; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
};

// The process's random source is put back however the training ends.
class CFreshRandomSequence {
public:
    CFreshRandomSequence() : m_previous(SetRandomSource(&m_fresh)) {}
    // Runs while m_fresh is still alive, so the process is not left with a pointer to a destroyed
    // source.
    ~CFreshRandomSequence() { SetRandomSource(m_previous); }
    CFreshRandomSequence(const CFreshRandomSequence&) = delete;
    CFreshRandomSequence& operator=(const CFreshRandomSequence&) = delete;

private:
    // Must stay declared before m_previous: members are initialized in declaration order, and the
    // initializer of m_previous hands out this object's address.
    CLinearCongruentialSource m_fresh;
    IRandomSource* m_previous;
};

} // namespace

std::string HomeDirectory()
{
    if (std::string home = Variable("TARLO_HOME"); !home.empty())
        return home;
    // With XDG_DATA_HOME=/data the result is /data/tarlo; with the relative value data the test on
    // the first character fails and HOME decides.
    if (const std::string data = Variable("XDG_DATA_HOME"); !data.empty() && data.front() == '/')
        return data + "/tarlo";
    if (const std::string home = Variable("HOME"); !home.empty())
        return home + "/.local/share/tarlo";
    return std::string();
}

bool EnterHomeDirectory(const std::string& dir, std::string* error)
{
    namespace fs = std::filesystem;
    if (dir.empty()) {
        *error = "no working directory: none of TARLO_HOME, XDG_DATA_HOME and HOME is set";
        return false;
    }
    std::error_code failure;
    fs::create_directories(dir, failure);
    // The error code is tested, not the result of create_directories, which is also false when the
    // directory already exists.
    if (!failure)
        fs::current_path(dir, failure);
    if (failure) {
        *error = "cannot work in " + dir + ": " + failure.message();
        return false;
    }
    if (fileio::PathIsTaken(kWeightsFileName))
        return true; // whatever is there is what the start-up load and the menu will meet
    return TrainFirstNetwork(error);
}

bool TrainFirstNetwork(std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const std::string path = (fs::current_path(failure) / kWeightsFileName).string();
    std::fprintf(stderr, "tarlo: training a first network into %s\n", path.c_str());
    CGestureNetwork network;
    CNoCurve canvas;
    std::string reason;
    bool trained = false;
    {
        CFreshRandomSequence sequence;
        trained = network.Train(canvas, kTrainingIterations, kLearningRate, kMomentum, &reason);
    }
    if (!trained || !network.Perceptron().Save(kWeightsFileName, &reason)) {
        *error = "cannot save a first network to " + path + ": " + reason;
        return false;
    }
    return true;
}

bool ReplaceUnreadableNetwork(std::string* keptAs, std::string* error)
{
    namespace fs = std::filesystem;
    // test.dat.damaged, else test.dat.damaged.2, .3 ...: an older one is never overwritten.
    std::string kept = std::string(kWeightsFileName) + ".damaged";
    // With test.dat.damaged and test.dat.damaged.2 both taken, this settles on test.dat.damaged.3.
    for (int n = 2; fileio::PathIsTaken(kept.c_str()); ++n)
        kept = std::string(kWeightsFileName) + ".damaged." + std::to_string(n);
    std::error_code failure;
    fs::rename(kWeightsFileName, kept, failure);
    if (failure) {
        *error = "cannot keep " + std::string(kWeightsFileName) + " as " + kept + ": " + failure.message();
        return false;
    }
    *keptAs = (fs::current_path(failure) / kept).string();
    // *keptAs is already set, so even when training fails the caller can tell where the old file
    // went.
    return TrainFirstNetwork(error);
}

} // namespace tarlo

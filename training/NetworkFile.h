// The self-describing network file, for a network whose gesture set is not the default one
// (the default set keeps the headerless weights file of CPerceptron::Save, 8052 bytes). All
// numbers little-endian:
//   "TARLONET"                          8 bytes, the magic
//   version                             u32, 1, or 2 when a taught gesture has several strokes
//   layer count L                       u32, 3 (inputs, hidden units, outputs)
//   layer sizes                         L x u32: 32, 1..65535, 2..256
//   names, one per output in order      u8 byte count (1..40), then the name's UTF-8 bytes
//   taught stroke count S               u32, 0..10000
//   taught strokes                      S x (u16 output, u16 point count P (2..1000), P x (i32 x, i32 y));
//                                       in version 2, after P: u8 stroke count K (1..16) and K - 1 x u16
//                                       breaks, rising, in 1..P-1 (where strokes 2..K begin)
//   weights                             W x f32, in CPerceptron's layout order
//   checksum                            u32, the CRC-32 (zlib's crc32) of every byte before it
// The file is exactly that long. The taught strokes are those the network learnt from, as the
// window stored them: the recogniser's second opinion compares strokes with them.
#pragma once

#include "fileio/FileReplace.h"
#include "gesture/GestureSet.h"
#include "net/Perceptron.h"
#include "training/ExamplesFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo {

inline constexpr char kNetworkFileMagic[] = "TARLONET"; // its 8 letters, without the NUL
inline constexpr std::size_t kNetworkFileMagicBytes = 8;
inline constexpr std::uint32_t kNetworkFileVersion = 1;
// The version written when a taught gesture has several strokes; a file without one stays version 1.
inline constexpr std::uint32_t kMultistrokeNetworkFileVersion = 2;
// At most this many weights: the perceptron walks them with a 16-bit cursor.
inline constexpr std::size_t kMaxNetworkWeights = 65535;
// Far above a 256-gesture network (about 70 KB of weights) with 10,000 long taught strokes.
inline constexpr std::size_t kMaxNetworkFileBytes = 96u << 20;

// Which of the two forms a network file has.
enum class ENetworkFormat {
    Headerless,     // the weights alone, 8052 bytes: the default set, 32-32-29
    SelfDescribing, // the form above
};

// What a self-describing file holds.
struct CNetworkFileContents {
    std::vector<unsigned> layerSizes;
    CGestureSet set;               // the output names
    std::vector<CExample> strokes; // gestureClass: the output index; name and line unset
    CFloatArray weights;
};

// Why a network file could not be loaded, field by field, for callers that word their own message.
struct CNetworkFileFailure {
    enum class EKind {
        None,
        File,           // reading or writing failed, or a headerless file is too short: see file
        TooLarge,       // size bytes, more than kMaxNetworkFileBytes
        Truncated,      // size bytes, it ends inside its own layout (expected: the size it announces, when known)
        TooLong,        // size bytes, more than the expected ones its layout announces
        Damaged,        // its checksum does not match its contents
        Version,        // version: a version this program does not read
        BadLayers,      // its layer sizes are no gesture network's
        BadNames,       // its names are no gesture set: names says why (line = output number, 1-based)
        BadStroke,      // taught stroke number index (1-based) names no output or has a wrong point count
        TooManyStrokes, // it declares index taught strokes, more than kMaxExamples
        StrokesCut,     // it declares expected taught strokes, and its bytes end inside stroke index
    };
    EKind kind = EKind::None;
    CFileFailure file;
    unsigned long long size = 0;
    unsigned long long expected = 0;
    std::uint32_t version = 0;
    CGestureSetError names;
    long index = 0;
};

// The reason in English, without the path ("its checksum does not match: the file is damaged").
std::string NetworkFileFailureText(const CNetworkFileFailure& failure);

// Whether bytes (a file's first bytes, at least 8 of them) start a self-describing file.
bool IsSelfDescribingNetwork(std::string_view bytes);
// The bytes of a self-describing file holding contents (layer sizes, names and weights agreeing).
std::string EncodeNetworkFile(const CNetworkFileContents& contents);
// Reads a whole self-describing file's bytes; false with the reason, contents unchanged.
bool DecodeNetworkFile(std::string_view bytes, CNetworkFileContents& contents, CNetworkFileFailure* failure = nullptr);

// Reads the network file at path, either form, all or nothing: a self-describing file decoded;
// a headerless one, the weights alone (CPerceptron::Load's rules), as the default set's 32-32-29
// network without taught strokes. format says which it was. False with "cannot load weights
// from PATH: ..." in *error and the reason in *failure; contents and format unchanged then.
bool ReadNetworkFile(const char* path, CNetworkFileContents& contents, ENetworkFormat& format,
                     std::string* error = nullptr, CNetworkFileFailure* failure = nullptr);
// Replaces the file at path with contents in the self-describing form (ReplaceFileContents);
// false with "cannot save weights to PATH: ..." in *error and the reason in *failure.
bool WriteNetworkFile(const char* path, const CNetworkFileContents& contents, std::string* error = nullptr,
                      CNetworkFileFailure* failure = nullptr);

} // namespace tarlo

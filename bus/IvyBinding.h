// One regular expression bound on the bus, compiled the way the C peer compiles it: PCRE2's
// 8-bit library on the bytes themselves, case-sensitive, no UTF mode (so "(?i)" folds ASCII
// letters only and no byte sequence is ever refused), searching anywhere in the message.
// CMatchData is the scratch every match of one agent shares: match data, JIT stack, limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace tarlo::ivy {

// The work one match may take, in PCRE2's own units. The match limit counts the engine's steps,
// JIT or not: a million, a tenth of PCRE2's default, is about a millisecond with the JIT, far
// beyond what any expression of the usual shape needs on a message, however long, and what an
// expression that backtracks without end reaches at once. The depth limit bounds the
// interpreter's nested backtracking (the JIT has its stack instead).
inline constexpr std::uint32_t kMatchLimit = 1'000'000;
inline constexpr std::uint32_t kDepthLimit = 100'000;

// Reusable state of the matches made on one thread: grown to the largest group count seen.
class CMatchData {
public:
    CMatchData();
    ~CMatchData();
    CMatchData(const CMatchData&) = delete;
    CMatchData& operator=(const CMatchData&) = delete;

private:
    friend class CBinding;
    void Reserve(unsigned groups); // room for groups 0 .. groups

    pcre2_real_match_data_8* m_data = nullptr;
    unsigned m_groups = 0;
    pcre2_real_match_context_8* m_context = nullptr;
    pcre2_real_jit_stack_8* m_jitStack = nullptr;
};

class CBinding {
public:
    explicit CBinding(std::string_view source);
    ~CBinding();
    CBinding(CBinding&& other) noexcept;
    CBinding& operator=(CBinding&& other) noexcept;

    bool IsValid() const { return m_code != nullptr; }
    const std::string& Source() const { return m_source; }
    int ErrorOffset() const { return m_errorOffset; } // byte offset of the compile error in Source()
    std::string ErrorReason() const;                  // the engine's description of it
    // Bytes of the compiled form, JIT code included; 0 when it did not compile.
    std::size_t CompiledBytes() const { return m_compiledBytes; }

    // Searches `text`; on a match fills `arguments` with groups 1 .. the highest group that took
    // part (groups before it that took no part are empty) and returns true. Never matches when
    // the expression did not compile. A match that exceeds the engine's limits is no match, and
    // `failure` (when given) receives PCRE2's error code for it; else 0.
    bool Match(std::string_view text, CMatchData& data, std::vector<std::string>& arguments,
               int* failure = nullptr) const;

    // PCRE2's description of an error code, such as "match limit exceeded".
    static std::string DescribeError(int code);

private:
    std::string m_source;
    pcre2_real_code_8* m_code = nullptr;
    unsigned m_groups = 0;
    int m_errorCode = 0;
    int m_errorOffset = 0;
    std::size_t m_compiledBytes = 0;
};

} // namespace tarlo::ivy

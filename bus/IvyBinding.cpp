/*
 * Compiles one expression with PCRE2 and runs it over message texts, handing back the captured
 * groups as strings. The constructor compiles the source, then asks for JIT code; a failed compile
 * leaves a null code pointer, which Match and ErrorReason test. Match borrows a CMatchData for its
 * offsets and limits, first growing it to the binding's group count, so one such object serves
 * many bindings in turn, but not two matches at once.
 */
#include "bus/IvyBinding.h"

// Must come before pcre2.h: it maps the generic names to the _8 functions and types, which the
// header forward-declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

namespace tarlo::ivy {

namespace {

constexpr std::size_t kJitStackStart = 32 * 1024;  // bytes
constexpr std::size_t kJitStackMax = 1024 * 1024;  // bytes; a deeper match runs interpreted
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024; // interpreter's backtracking memory per match

} // namespace

CMatchData::CMatchData()
{
    m_context = pcre2_match_context_create(nullptr);
    pcre2_set_heap_limit(m_context, kHeapLimitKiB);
    pcre2_set_match_limit(m_context, kMatchLimit);
    pcre2_set_depth_limit(m_context, kDepthLimit);
    m_jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    // Without a stack of its own, JIT code falls back to PCRE2's small default on the machine
    // stack, so a failed allocation is tolerated.
    if (m_jitStack != nullptr)
        pcre2_jit_stack_assign(m_context, nullptr, m_jitStack);
    Reserve(0);
}

CMatchData::~CMatchData()
{
    pcre2_match_data_free(m_data);
    pcre2_jit_stack_free(m_jitStack);
    pcre2_match_context_free(m_context);
}

void CMatchData::Reserve(unsigned groups)
{
    if (m_data != nullptr && groups <= m_groups)
        return;
    pcre2_match_data_free(m_data);
    // One pair of offsets more than the groups, since pair 0 holds the whole match. The old
    // offsets are lost, so this cannot run between a match and the reading of its result.
    m_data = pcre2_match_data_create(groups + 1, nullptr);
    m_groups = groups;
}

CBinding::CBinding(std::string_view source) : m_source(source)
{
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_source.data()), m_source.size(), 0, &m_errorCode, &offset,
                           nullptr);
    if (m_code == nullptr) {
        m_errorOffset = static_cast<int>(offset);
        return;
    }
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &m_groups);
    // Without JIT (an unsupported construct, no executable memory) the interpreter serves.
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
    std::size_t size = 0, jitSize = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_SIZE, &size);
    pcre2_pattern_info(m_code, PCRE2_INFO_JITSIZE, &jitSize);
    m_compiledBytes = size + jitSize;
}

CBinding::~CBinding() { pcre2_code_free(m_code); }

CBinding::CBinding(CBinding&& other) noexcept
    : m_source(std::move(other.m_source)),
      m_code(std::exchange(other.m_code, nullptr)),
      m_groups(other.m_groups),
      m_errorCode(other.m_errorCode),
      m_errorOffset(other.m_errorOffset),
      m_compiledBytes(other.m_compiledBytes)
{
}

CBinding& CBinding::operator=(CBinding&& other) noexcept
{
    // Self-assignment would otherwise free the code and then keep the dangling pointer.
    if (this != &other) {
        pcre2_code_free(m_code);
        m_source = std::move(other.m_source);
        m_code = std::exchange(other.m_code, nullptr);
        m_groups = other.m_groups;
        m_errorCode = other.m_errorCode;
        m_errorOffset = other.m_errorOffset;
        m_compiledBytes = other.m_compiledBytes;
    }
    return *this;
}

std::string CBinding::ErrorReason() const
{
    if (m_code != nullptr)
        return {};
    return DescribeError(m_errorCode);
}

std::string CBinding::DescribeError(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (length < 0)
        return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

bool CBinding::Match(std::string_view text, CMatchData& data, std::vector<std::string>& arguments, int* failure) const
{
    if (failure != nullptr)
        *failure = 0;
    if (m_code == nullptr)
        return false;
    // Has to precede the match: with too few pairs PCRE2 returns 0, which is handled below as no
    // match.
    data.Reserve(m_groups);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int result = pcre2_match(m_code, subject, text.size(), 0, 0, data.m_data, data.m_context);
    // Only the JIT's stack ran out, so the same search is repeated in the interpreter, under the
    // heap and depth limits.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT)
        result = pcre2_match(m_code, subject, text.size(), 0, PCRE2_NO_JIT, data.m_data, data.m_context);
    if (result <= 0) {
        // 0 cannot happen: the data holds every group.
        if (result != PCRE2_ERROR_NOMATCH && failure != nullptr)
            *failure = result;
        return false;
    }
    // The result is one more than the highest group that took part.
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.m_data);
    // For "(a)|(b)(c)?" on "b" the result is 3, so last is 2: the arguments are "" and "b", and
    // group 3 is left out.
    const int last = result - 1;
    arguments.resize(static_cast<std::size_t>(last));
    for (int group = 1; group <= last; ++group) {
        const PCRE2_SIZE start = offsets[2 * group];
        const PCRE2_SIZE end = offsets[2 * group + 1];
        std::string& argument = arguments[static_cast<std::size_t>(group - 1)];
        if (start == PCRE2_UNSET || end < start)
            argument.clear();
        else
            argument.assign(text.data() + start, end - start);
    }
    return true;
}

} // namespace tarlo::ivy

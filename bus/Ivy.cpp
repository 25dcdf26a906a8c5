/*
 * Gives programs a small interface to the bus and passes nearly every call straight to the
 * CIvyCore that each Ivy object owns. What it adds is the conversion at the edges: null C strings
 * are caught, printf-style arguments become one finished text, and delivered texts become a C
 * argument array for callbacks that only implement OnMessage.
 */
#include "bus/Ivy.h"

#include "bus/IvyCore.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace tarlo {

Ivy::Ivy(const char* appName, const char* readyMessage, IvyApplicationCallback* callback, bool verbose)
    : m_core(std::make_unique<CIvyCore>(appName != nullptr ? appName : "", readyMessage != nullptr ? readyMessage : "",
                                        callback, verbose))
{
}

Ivy::~Ivy() = default;

void Ivy::start(const char* bus) { m_core->Start(bus); }
void Ivy::stop() { m_core->Stop(); }

// The default delivery, for callbacks that do not override it. The pointers passed to OnMessage
// refer to local storage, so they are valid only during that call.
void IvyMessageCallback::OnMessageTexts(IvyApplication* application, std::span<const std::string_view> texts)
{
    // One copy with each text followed by the terminating zero that ends it as a C string.
    std::string copy;
    for (const std::string_view text : texts) {
        copy.append(text);
        copy.push_back('\0');
    }
    std::vector<const char*> argv;
    // Pointers are taken only once copy is complete, because appending can move its buffer. For
    // "ab" and "c" the starts are 0 and 3.
    std::size_t start = 0;
    for (const std::string_view text : texts) {
        argv.push_back(copy.c_str() + start);
        start += text.size() + 1;
    }
    // The closing null is not counted in argc.
    argv.push_back(nullptr);
    OnMessage(application, static_cast<int>(texts.size()), argv.data());
}

int Ivy::BindMsg(const char* regexp, std::unique_ptr<IvyMessageCallback> callback)
{
    if (regexp == nullptr || callback == nullptr)
        return -1; // the callback goes with the refusal
    return m_core->Bind(regexp, std::move(callback));
}

void Ivy::UnbindMsg(int bindingId) { m_core->Unbind(bindingId); }

int Ivy::SendMsg(const char* format, ...)
{
    if (format == nullptr)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    // This first pass only measures the text. It uses up its argument list, so it works on a copy
    // and leaves the original for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The extra one is room for the terminating zero, which lands on the string's own
        // terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    if (length < 0)
        return -1;
    return m_core->Send(text);
}

int Ivy::SendText(std::string_view text) { return m_core->Send(text); }

void Ivy::SetDieHandler(std::function<void()> handler) { m_core->SetDieHandler(std::move(handler)); }

void Ivy::SetProblemHandler(std::function<void(const std::string&)> handler)
{
    m_core->SetProblemHandler(std::move(handler));
}

void Ivy::SetDirectMessageHandler(std::function<void(IvyApplication*, int, const char*)> handler)
{
    m_core->SetDirectHandler(std::move(handler));
}

bool Ivy::IsRunning() const { return m_core->IsRunning(); }
const std::string& Ivy::GetError() const { return m_core->Error(); }
int Ivy::GetErrorNumber() const { return m_core->ErrorNumber(); }
int Ivy::GetTcpPort() const { return m_core->TcpPort(); }
const std::string& Ivy::GetApplicationId() const { return m_core->ApplicationId(); }
bool Ivy::IsFlushed() const { return m_core->IsFlushed(); }
void Ivy::SetPrefixIndex(bool on) { m_core->SetPrefixIndex(on); }

} // namespace tarlo

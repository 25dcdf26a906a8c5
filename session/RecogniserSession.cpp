/*
 * Ties one network to one bus agent: requests and finished strokes are both recognised with the
 * network and minimum score held at that moment. Each path has a recogniser of its own, so a
 * request leaves the last stroke's results alone.
 */
#include "session/RecogniserSession.h"

#include "training/GestureSetFile.h"

namespace tarlo {

CRecogniserSession::CRecogniserSession(const std::string& busAddress, std::string name,
                                       std::unique_ptr<CGestureNetwork> network)
    : m_agent(busAddress, std::move(name)), m_network(std::move(network))
{
    // Requests are answered at once from the current network: nothing is drawn or announced.
    m_agent.ServeRequests(RecognizeExpression(m_agent.Name()), [this](std::string_view rest) {
        // Reads the members at each call, so a new network or minimum score counts from the next
        // request.
        return m_answerer.Answer(m_agent.Name(), rest, *m_network, m_minScore);
    });
}

// Closed before any member goes: m_answerer and m_network, which the request handler uses, are
// destroyed before m_agent.
CRecogniserSession::~CRecogniserSession() { m_agent.Close(); }

CPreparedTraining CRecogniserSession::PrepareTraining(const CTrainingFiles& files)
{
    // m_network is empty from this call until the next line takes the network back.
    CPreparedTraining prepared = tarlo::PrepareTraining(files, std::move(m_network));
    m_network = std::move(prepared.network);
    if (files.gestureSet != nullptr)
        m_fileSet = prepared.set;
    return prepared;
}

void CRecogniserSession::ReadFileSet(const char* path)
{
    CGestureSet set;
    ReadGestureSetFile(path, set);
    m_fileSet = set; // the default set when it cannot be read
}

CRecognition CRecogniserSession::OnStroke(const CFinishedStroke& stroke)
{
    const CRecognition recognition =
        m_recogniser.RecogniseGesture(*m_network, CStrokesView{stroke.points, stroke.breaks}, m_minScore);
    if (!recognition.stroke)
        return recognition; // a click without a move: nothing sent
    const std::string& name = recognition.Name(*m_network);
    if (recognition.named)
        m_agent.Send(GestureText(m_agent.Name(), name)); // a bus without peers takes it silently
    CGestureInfo info;
    // Unnamed strokes take a number too; those that returned above do not.
    info.id = ++m_strokesSent;
    info.score = recognition.score;
    // Moves the box to screen coordinates: Left 10 with offsetX 1920 gives x=1930. The size is
    // unaffected.
    info.box = {.x = stroke.box->Left() + stroke.offsetX,
                .y = stroke.box->Top() + stroke.offsetY,
                .w = stroke.box->Width(),
                .h = stroke.box->Height()};
    info.pressMs = stroke.pressMs;
    info.releaseMs = stroke.releaseMs;
    info.points = stroke.positions >= 0 ? stroke.positions : stroke.box->Count();
    info.strokes = static_cast<std::int64_t>(stroke.breaks.size()) + 1;
    info.name = name;
    m_agent.Send(GestureInfoText(m_agent.Name(), info));
    return recognition;
}

} // namespace tarlo

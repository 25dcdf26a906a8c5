// CGuidedTeaching: the guided teaching walk, "Enseigner". It goes through a list of gestures one
// at a time, shows each one's picture large and asks for a number of examples of it, drawn in the
// dialog; each is appended to examples.txt as soon as it is drawn. An example of a one-stroke
// gesture is its stroke, taken at the release; one of a gesture of several strokes is all the
// strokes drawn together, ended by the window's rule (training/GestureEnd.h) or by "Valider le
// geste" (Return). An example that is clearly another gesture of the set is first asked about,
// inside the dialog: kept, or drawn again. "Refaire" takes back the walk's last example (or the
// strokes of one in progress), "Passer" goes on to the next gesture;
// "Terminer" and Escape end the walk and keep what was taught. At the end, if anything was
// taught, it offers to train and save, in the dialog too, and says there that the network is
// being trained while the window does it.
#pragma once

#include "gesture/Point.h"
#include "gesture/Strokes.h"
#include "training/GestureEnd.h"

#include <QDialog>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tarlo {

class CGuideCanvas;

// One gesture of the walk: its name in the set, the path of its picture (may be empty), and
// whether it was taught with several strokes (its examples are then whole gestures).
struct CGuideGesture {
    std::string name;
    std::vector<QPointF> path;
    bool severalStrokes = false;
};

// How the strokes of a gesture of several strokes are grouped, as the window groups them: the
// timeout after a release, and, asked of the window's network of the moment, whether a press is
// far from the strokes so far (it begins the next example) and whether they end at their last
// release. Without those two functions, only the timeout and "Valider le geste" end an example.
struct CGuideEnding {
    std::int64_t timeoutMs = kDefaultStrokeTimeoutMs;
    std::function<bool(const CStrokesView& soFar, CPoint press)> farPress;
    std::function<bool(const CStrokesView& soFar)> endsAtRelease;
};

// Strokes asked for each gesture: 1 to 10, 3 unless the user says otherwise.
inline constexpr int kMinGuideStrokes = 1;
inline constexpr int kMaxGuideStrokes = 10;
inline constexpr int kDefaultGuideStrokes = 3;

class CGuidedTeaching : public QDialog {
    Q_OBJECT

public:
    // Teaches gesture (its strokes in client pixels of the dialog's drawing place; one for a
    // one-stroke gesture) as an example of the gesture name, as one line; false when it could
    // not, having said why.
    using TeachFunction = std::function<bool(const std::string& name, const CStrokesView& gesture)>;
    // The gesture of the set that gesture clearly is, when it is not name (as the window would
    // name it); empty when it may well be name.
    using CheckFunction = std::function<std::string(const std::string& name, const CStrokesView& gesture)>;
    // Takes back the last example taught; false when it could not, having said why.
    using UndoFunction = std::function<bool()>;

    // What the walk does with the examples; without check every example is taken, without undo
    // "Refaire" only drops the strokes of an example in progress.
    struct CFunctions {
        CFunctions(TeachFunction teachExample, CheckFunction checkExample = {}, UndoFunction undoExample = {},
                   CGuideEnding gestureEnding = {})
            : teach(std::move(teachExample)),
              check(std::move(checkExample)),
              undo(std::move(undoExample)),
              ending(std::move(gestureEnding))
        {
        }
        TeachFunction teach;
        CheckFunction check;
        UndoFunction undo;
        CGuideEnding ending;
    };

    // gestures: at least one; strokesEach: examples of each, kMinGuideStrokes..kMaxGuideStrokes;
    // teach is called for every example kept, and a failure ends the walk (as does one of undo).
    CGuidedTeaching(std::vector<CGuideGesture> gestures, int strokesEach, CFunctions functions,
                    QWidget* parent = nullptr);

    // The examples taught so far, all gestures together.
    std::size_t Taught() const { return m_taught; }
    // Whether the user took the offer, at the end, to train and save.
    bool TrainAndSave() const { return m_trainAndSave; }

public slots:
    // Ends the walk (all gestures done, Escape, the "Terminer" button), first offering to train
    // and save when something was taught; the strokes of an example in progress are dropped.
    void done(int result) override;
    // "Refaire": the strokes of the example in progress dropped, or else the walk's last example
    // taken back, to be drawn again.
    void Redo();
    // "Valider le geste", Return: the strokes drawn so far are the example, at once.
    void EndGesture();
    // "Passer": on to the next gesture, or to the end after the last.
    void Skip();

signals:
    // An example was taught or taken back: the examples file changed.
    void examplesChanged();
    // The offer was taken: the network is to be trained and saved now, while the dialog says so.
    void trainAndSaveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnExample(const CStrokesView& gesture);
    void TeachExample(const CStrokesView& gesture);
    void NextGesture();
    void ShowGesture();
    // The question about an example that looks like another gesture: its answer.
    void Keep();
    void DrawAgain();

    struct CPlace {
        std::size_t gesture; // index in m_gestures
        int stroke;          // examples of it taught before
    };

    std::vector<CGuideGesture> m_gestures;
    int m_strokesEach;
    CFunctions m_functions;
    std::size_t m_current = 0; // the gesture shown
    int m_done = 0;            // its examples taught
    std::size_t m_taught = 0;
    std::vector<CPlace> m_history; // where each example taught in this walk was asked for
    CPointArray m_questioned;      // the example asked about, until the answer
    CStrokeBreaks m_questionedBreaks;
    bool m_trainAndSave = false;
    bool m_offered = false;
    int m_result = QDialog::Rejected;   // the walk's end, kept while the offer is shown
    QStackedWidget* m_pPages = nullptr; // the walk, the offer, the training notice
    QLabel* m_pTitle = nullptr;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pProgress = nullptr;
    QWidget* m_pQuestion = nullptr;
    QLabel* m_pQuestionText = nullptr;
    QPushButton* m_pRedo = nullptr;
    QPushButton* m_pSkip = nullptr;
    QPushButton* m_pEnd = nullptr; // "Valider le geste", for a gesture of several strokes
    QLabel* m_pOffer = nullptr;
    CGuideCanvas* m_pCanvas = nullptr;
};

} // namespace tarlo

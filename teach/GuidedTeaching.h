// CGuidedTeaching: the guided teaching walk, "Enseigner". It goes through a list of gestures one
// at a time, shows each one's picture large and asks for a number of strokes of it, drawn in the
// dialog; each stroke is appended to examples.txt as soon as it is drawn. A stroke that is
// clearly another gesture of the set is first asked about, inside the dialog: kept, or drawn
// again. "Refaire" takes back the walk's last stroke, "Passer" goes on to the next gesture;
// "Terminer" and Escape end the walk and keep what was taught. At the end, if anything was
// taught, it offers to train and save, in the dialog too, and says there that the network is
// being trained while the window does it.
#pragma once

#include "gesture/Point.h"

#include <QDialog>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tarlo {

class CGuideCanvas;

// One gesture of the walk: its name in the set and the path of its picture (may be empty).
struct CGuideGesture {
    std::string name;
    std::vector<QPointF> path;
};

// Strokes asked for each gesture: 1 to 10, 3 unless the user says otherwise.
inline constexpr int kMinGuideStrokes = 1;
inline constexpr int kMaxGuideStrokes = 10;
inline constexpr int kDefaultGuideStrokes = 3;

class CGuidedTeaching : public QDialog {
    Q_OBJECT

public:
    // Teaches points (client pixels of the dialog's drawing place) as an example of the gesture
    // name; false when it could not, having said why.
    using TeachFunction = std::function<bool(const std::string& name, std::span<const CPoint> points)>;
    // The gesture of the set that points clearly are, when it is not name (as the window would
    // name the stroke); empty when they may well be name.
    using CheckFunction = std::function<std::string(const std::string& name, std::span<const CPoint> points)>;
    // Takes back the last example taught; false when it could not, having said why.
    using UndoFunction = std::function<bool()>;

    // What the walk does with the strokes; without check every stroke is taken, without undo
    // "Refaire" is greyed out.
    struct CFunctions {
        CFunctions(TeachFunction teachStroke, CheckFunction checkStroke = {}, UndoFunction undoStroke = {})
            : teach(std::move(teachStroke)), check(std::move(checkStroke)), undo(std::move(undoStroke))
        {
        }
        TeachFunction teach;
        CheckFunction check;
        UndoFunction undo;
    };

    // gestures: at least one; strokesEach: kMinGuideStrokes..kMaxGuideStrokes; teach is called
    // for every stroke kept, and a failure ends the walk (as does one of undo).
    CGuidedTeaching(std::vector<CGuideGesture> gestures, int strokesEach, CFunctions functions,
                    QWidget* parent = nullptr);

    // The strokes taught so far, all gestures together.
    std::size_t Taught() const { return m_taught; }
    // Whether the user took the offer, at the end, to train and save.
    bool TrainAndSave() const { return m_trainAndSave; }

public slots:
    // Ends the walk (all gestures done, Escape, the "Terminer" button), first offering to train
    // and save when something was taught.
    void done(int result) override;
    // "Refaire": the walk's last stroke taken back, to be drawn again.
    void Redo();
    // "Passer": on to the next gesture, or to the end after the last.
    void Skip();

signals:
    // A stroke was taught or taken back: the examples file changed.
    void examplesChanged();
    // The offer was taken: the network is to be trained and saved now, while the dialog says so.
    void trainAndSaveRequested();

private:
    void OnStroke(std::span<const CPoint> points);
    void TeachStroke(std::span<const CPoint> points);
    void NextGesture();
    void ShowGesture();
    // The question about a stroke that looks like another gesture: its answer.
    void Keep();
    void DrawAgain();

    struct CPlace {
        std::size_t gesture; // index in m_gestures
        int stroke;          // strokes of it taught before
    };

    std::vector<CGuideGesture> m_gestures;
    int m_strokesEach;
    CFunctions m_functions;
    std::size_t m_current = 0; // the gesture shown
    int m_done = 0;            // its strokes taught
    std::size_t m_taught = 0;
    std::vector<CPlace> m_history;    // where each stroke taught in this walk was asked for
    std::vector<CPoint> m_questioned; // the stroke asked about, until the answer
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
    QLabel* m_pOffer = nullptr;
    CGuideCanvas* m_pCanvas = nullptr;
};

} // namespace tarlo

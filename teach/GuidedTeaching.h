// CGuidedTeaching: the guided teaching walk, "Enseigner". It goes through a list of gestures one
// at a time, shows each one's picture large and asks for a number of strokes of it, drawn in the
// dialog; each stroke is appended to examples.txt as soon as it is drawn. Escape ends the walk
// and keeps what was taught. At the end, if anything was taught, it offers to train and save;
// the window does that, the dialog only asks.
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

    // gestures: at least one; strokesEach: kMinGuideStrokes..kMaxGuideStrokes; teach is called
    // for every stroke drawn, and a failure ends the walk.
    CGuidedTeaching(std::vector<CGuideGesture> gestures, int strokesEach, TeachFunction teach,
                    QWidget* parent = nullptr);

    // The strokes taught so far, all gestures together.
    std::size_t Taught() const { return m_taught; }
    // Whether the user took the offer, at the end, to train and save.
    bool TrainAndSave() const { return m_trainAndSave; }

public slots:
    // Ends the walk (all gestures done, Escape, the "Terminer" button), first offering to train
    // and save when something was taught.
    void done(int result) override;

private:
    void TeachStroke(std::span<const CPoint> points);
    void ShowGesture();

    std::vector<CGuideGesture> m_gestures;
    int m_strokesEach;
    TeachFunction m_teach;
    std::size_t m_current = 0; // the gesture shown
    int m_done = 0;            // its strokes taught
    std::size_t m_taught = 0;
    bool m_trainAndSave = false;
    bool m_offered = false;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pProgress = nullptr;
    CGuideCanvas* m_pCanvas = nullptr;
};

} // namespace tarlo

// CGestureGallery: the gestures of the set, "Gestes": each with its picture, its name, how many
// examples it was taught and those examples as small pictures. From here a user removes one
// example, removes a new gesture with its examples (after a confirmation), takes a built-in
// gesture out of the set or puts it back, and starts the guided teaching. It works on
// gestures.txt and examples.txt in the working directory, each change written whole and safely,
// and reads both again after each change.
#pragma once

#include "gesture/GestureSet.h"
#include "teach/GuidedTeaching.h"
#include "training/ExamplesFile.h"
#include "training/GestureSetFile.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace tarlo {

class CGestureGallery : public QDialog {
    Q_OBJECT

public:
    // functions: how the guided teaching teaches an example, checks it, takes it back and ends a
    // gesture of several strokes (the window's view does it).
    explicit CGestureGallery(CGuidedTeaching::CFunctions functions, QWidget* parent = nullptr);

    // The set and the examples as last read.
    const CGestureSet& Set() const { return m_set; }
    const std::vector<CExample>& Examples() const { return m_examples; }

    // The changes the gallery's buttons make, each followed by a new reading of both files. A
    // refused or failed change says why in a message box and changes nothing.
    void RemoveExample(const CExample& example);
    void RemoveGesture(const std::string& name); // a new one, with its examples; asks first
    void TakeOut(const std::string& name);       // a built-in gesture leaves the set
    void PutBack(const std::string& name);       // and comes back, last in the set
    // The guided teaching, through the ticked gestures (of one stroke or several); with none
    // ticked the button is greyed out and says to tick them. The list follows each example taught.
    void Teach();

signals:
    // gestures.txt changed: the set the next training uses.
    void gestureSetChanged();
    // The guided teaching's offer to train and save was taken; the guide says so while it is done.
    void trainAndSaveRequested();

protected:
    bool event(QEvent* event) override;

private:
    // Reads gestures.txt and examples.txt and rebuilds the list; Rebuild only rebuilds it.
    void Reload();
    void Rebuild();
    QWidget* GestureRow(std::size_t index);
    QWidget* LeftOutButton(int gestureClass);
    void Warn(const QString& text);
    void WarnSetFailure(const CGestureSetFailure& failure);
    // After a change to gestures.txt (changed: it was made): tells the window, or says why not;
    // then reads both files again.
    void AfterSetChange(bool changed, const CGestureSetFailure& failure);
    // Whether gesture index of the set was taught with several strokes.
    bool SeveralStrokes(std::size_t index) const;
    // The teach button and its hint follow the ticks.
    void UpdateTeach();

    CGuidedTeaching::CFunctions m_functions;
    CGestureSet m_set;
    std::vector<CExample> m_examples;
    std::vector<std::string> m_ticked; // gestures ticked for teaching, kept across readings
    QWidget* m_pList = nullptr;
    QVBoxLayout* m_pRows = nullptr;
    QSpinBox* m_pStrokes = nullptr;
    QPushButton* m_pTeach = nullptr;
    QLabel* m_pTeachHint = nullptr;
};

} // namespace tarlo

/*
 * Types by a repeating call: OnFirstFrame sets the text, resets the count and empties the label
 * before starting it, and TypeNext appends the next character until the count reaches the length,
 * then cancels the calls.
 */
#include "shell/TypingScript.h"

#include "platform/ui/UI.h"
#include "shell/LevelController.h"

void TypingScript::OnFirstFrame() {
    (void)LevelController::Instance().CurrentLevel;  // every level types the same mission
    DialogText = "Avoid From Damages to Reach 0% Within Given Time, Stay Away From Police Car";
    TotalCharactersInDescription = static_cast<int>(DialogText.size());
    WritertedCharacter = 0;
    if (auto* label = sceneObject().Get<engine::Text>()) label->text.clear();
    CallEvery([this] { TypeNext(); }, 0.1f, 0.1f);
}

void TypingScript::TypeNext() {
    if (WritertedCharacter >= TotalCharactersInDescription) {
        CancelCalls();
        return;
    }
    if (auto* label = sceneObject().Get<engine::Text>()) label->text += DialogText[static_cast<size_t>(WritertedCharacter)];
    // Counted even without a label, so the calls still come to an end.
    ++WritertedCharacter;
    if (WritertedCharacter >= TotalCharactersInDescription) CancelCalls();
}

ENGINE_REGISTER_COMPONENT(TypingScript)

/*
 * Every question goes through `answer`, which notes the prompt, runs `whileOpen` and takes the
 * next entry of that question's list. An exhausted list gives no value, which each caller passes
 * on as a cancelled prompt.
 */
#include "support/security/scripted_prompts.h"

SeedInputResult ScriptedPrompts::askProductKey(const ProductKeyRequest& request)
{
    const std::optional<QString> hex = answer(request.title.isEmpty() ? "key" : "reset key", productKeys);
    if (!hex)
        return {};
    // An empty entry is still an answer, unlike an exhausted list.
    return {hex->isEmpty() ? SeedInputResult::KeyEmpty : SeedInputResult::KeyGiven,
            safe_bytes(hexToBytes(hex->toStdString()))};
}

std::optional<safe_bytes> ScriptedPrompts::askAddKey(bool afterWrongKey)
{
    const std::optional<QString> key = answer(afterWrongKey ? "add key again" : "add key", addKeys);
    if (!key)
        return std::nullopt;
    return safe_bytes(asBytes(key->toUtf8()));
}

std::optional<QString> ScriptedPrompts::askDeviceName(const QString&)
{
    return answer("name", names);
}

void ScriptedPrompts::showNotice(const QString&, const QString& text)
{
    seen += text;
}

std::optional<QString> ScriptedPrompts::answer(const QString& prompt, QStringList& answers)
{
    seen += prompt;
    if (whileOpen)
        whileOpen(prompt);
    // Looked at only after `whileOpen`, which may thus still add the answer.
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

#include "agent/page_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr char kForceSameWindow[] = R"js(
(function () {
    function navigateInPlace(url) {
        if (typeof url !== "string" || url.length === 0)
            return;
        try { window.location.assign(url); } catch {}
    }
    window.open = url => {
        navigateInPlace(url);
        return window;
    };
    document.addEventListener("click", event => {
        const anchor = event.target.closest?.("a");
        if (anchor?.getAttribute("target")?.toLowerCase() !== "_blank")
            return;
        event.preventDefault();
        navigateInPlace(anchor.href);
    }, true);
})();
)js";

constexpr char kLoadingNotification[] = R"js(
(function () {
    function callIfAvailable(name) {
        try { window[name](); } catch {}
    }
    const start = () => callIfAvailable("__BINDING_LOADING_START__");
    const done = () => callIfAvailable("__BINDING_LOADING_DONE__");
    start();
    window.addEventListener("beforeunload", start, true);
    window.addEventListener("pagehide", start, true);
    window.addEventListener("load", done, true);
    document.addEventListener("readystatechange", () => {
        if (document.readyState === "complete")
            done();
    }, true);
})();
)js";

constexpr char kUrlNotification[] = R"js(
(function () {
    function report(url) {
        try { window["__BINDING_URL_CHANGED__"](url); } catch {}
    }
    const emitCurrentUrl = () => report(window.location.href || "");
    emitCurrentUrl();
    for (const type of ["load", "hashchange", "popstate"])
        window.addEventListener(type, emitCurrentUrl, true);
    for (const name of ["pushState", "replaceState"]) {
        const original = history[name];
        if (typeof original !== "function")
            continue;
        history[name] = function (...args) {
            const result = original.apply(this, args);
            emitCurrentUrl();
            return result;
        };
    }
    document.addEventListener("click", event => {
        const href = event.target.closest?.("a")?.href;
        if (href)
            report(href);
    }, true);
})();
)js";

constexpr char kForceLightColorScheme[] = R"js(
(function () {
    const key = "__tarnVaneForceLightColorScheme";
    if (window[key])
        return;
    window[key] = true;

    if (typeof window.matchMedia === "function") {
        const original = window.matchMedia.bind(window);
        const fixedAnswer = (media, matches) => ({
            media, matches, onchange: null,
            addListener() {}, removeListener() {}, addEventListener() {}, removeEventListener() {},
            dispatchEvent: () => false,
        });
        window.matchMedia = query => {
            const text = String(query ?? "").replace(/\s+/g, " ").trim().toLowerCase();
            if (text === "(prefers-color-scheme: dark)")
                return fixedAnswer(query, false);
            if (text === "(prefers-color-scheme: light)")
                return fixedAnswer(query, true);
            return original(query);
        };
    }

    function applyLightScheme() {
        const root = document.documentElement;
        if (!root) // the document is still being created
            return;
        for (const element of [root, document.body]) {
            element?.style.setProperty("color-scheme", "light", "important");
            element?.style.setProperty("background-color", "#F5F5F5", "important");
        }
        root.classList.remove("dark");
        root.classList.add("light");
        root.setAttribute("data-theme", "light");
        root.setAttribute("data-color-scheme", "light");
        let meta = document.querySelector('meta[name="color-scheme"]');
        if (!meta) {
            meta = document.createElement("meta");
            meta.setAttribute("name", "color-scheme");
            (document.head ?? root).appendChild(meta);
        }
        meta.setAttribute("content", "light");
    }
    applyLightScheme();
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", applyLightScheme, { once: true });
})();
)js";

constexpr char kInteractionLock[] = R"js(
(function () {
    const key = "__tarnVaneInteractionLock";
    if (window[key])
        return;

    const editableSelector = "input, textarea, [contenteditable]";
    const actionSelector =
        "button, [role='button'], input[type='button'], input[type='submit'], input[type='image']";
    const nonTextTypes =
        ["button", "submit", "reset", "checkbox", "radio", "file", "range", "color", "image", "hidden"];
    const maxRegionDepth = 4;
    const records = [];
    const tracked = new WeakSet();
    const inputRegions = new Set();

    function rememberInputRegion(element) {
        let region = element.closest("form");
        let ancestor = element.parentElement;
        for (let depth = 0; !region && ancestor && depth < maxRegionDepth; ++depth) {
            if (ancestor.querySelector(actionSelector))
                region = ancestor;
            ancestor = ancestor.parentElement;
        }
        if (region)
            inputRegions.add(region);
    }

    function rememberAndLock(element) {
        const tag = element.tagName.toLowerCase();
        if (tag === "input" && nonTextTypes.includes((element.type || "text").toLowerCase()))
            return;
        rememberInputRegion(element);
        if (tracked.has(element))
            return;
        tracked.add(element);
        const isField = tag === "input" || tag === "textarea";
        const attribute = isField ? "readonly" : "contenteditable";
        records.push({
            element, attribute,
            hadAttribute: element.hasAttribute(attribute),
            value: element.getAttribute(attribute),
        });
        if (isField)
            element.readOnly = true;
        else
            element.setAttribute(attribute, "false");
    }

    function lockEditableElements(root) {
        if (root.nodeType !== Node.ELEMENT_NODE)
            return;
        if (root.matches(editableSelector))
            rememberAndLock(root);
        root.querySelectorAll(editableSelector).forEach(rememberAndLock);
    }

    function swallow(event) {
        if (event.cancelable)
            event.preventDefault();
        event.stopImmediatePropagation();
    }

    function blockTextInput(event) {
        const action = event.target.closest?.(actionSelector);
        if (event.target.closest?.(editableSelector)
            || (action && [...inputRegions].some(region => region.contains(action))))
            swallow(event);
    }

    function blockInputRegionSubmit(event) {
        if (inputRegions.has(event.target))
            swallow(event);
    }

    const eventTypes = ["beforeinput", "paste", "drop", "click"];
    const options = { capture: true, passive: false };
    for (const type of eventTypes)
        window.addEventListener(type, blockTextInput, options);
    window.addEventListener("submit", blockInputRegionSubmit, options);

    let observer = null;
    if (document.documentElement) {
        lockEditableElements(document.documentElement);
        observer = new MutationObserver(mutations => {
            for (const mutation of mutations) {
                mutation.addedNodes.forEach(lockEditableElements);
                lockEditableElements(mutation.target);
            }
        });
        observer.observe(document.documentElement, { childList: true, subtree: true });
    }
    window[key] = { records, observer, eventTypes, blockTextInput, blockInputRegionSubmit };
})();
)js";

constexpr char kInteractionUnlock[] = R"js(
(function () {
    const key = "__tarnVaneInteractionLock";
    const lock = window[key];
    if (!lock)
        return;
    lock.observer?.disconnect();
    for (const type of lock.eventTypes)
        window.removeEventListener(type, lock.blockTextInput, true);
    window.removeEventListener("submit", lock.blockInputRegionSubmit, true);
    for (const { element, attribute, hadAttribute, value } of lock.records) {
        if (hadAttribute)
            element.setAttribute(attribute, value ?? "");
        else
            element.removeAttribute(attribute);
    }
    delete window[key];
})();
)js";

constexpr char kResizeEvent[] = R"js(try { window.dispatchEvent(new Event("resize")); } catch {})js";

std::string withBindingNames(const char* script)
{
    return QByteArray(script)
        .replace("__BINDING_LOADING_START__", kLoadingStartBinding)
        .replace("__BINDING_LOADING_DONE__", kLoadingDoneBinding)
        .replace("__BINDING_URL_CHANGED__", kUrlChangedBinding)
        .toStdString();
}

template <const char* Source>
const std::string& script()
{
    static const std::string text = withBindingNames(Source);
    return text;
}

} // namespace

const std::string& forceSameWindowScript()
{
    return script<kForceSameWindow>();
}

const std::string& loadingNotificationScript()
{
    return script<kLoadingNotification>();
}

const std::string& urlNotificationScript()
{
    return script<kUrlNotification>();
}

const std::string& forceLightColorSchemeScript()
{
    return script<kForceLightColorScheme>();
}

const std::string& interactionScript(bool enabled)
{
    return enabled ? script<kInteractionUnlock>() : script<kInteractionLock>();
}

const std::string& resizeEventScript()
{
    return script<kResizeEvent>();
}

bool parseFirstJsonString(const std::string& arguments, std::string& output)
{
    const QJsonValue first = QJsonDocument::fromJson(QByteArray::fromStdString(arguments)).array().at(0);
    if (first.isString())
        output = first.toString().toStdString();
    return first.isString();
}

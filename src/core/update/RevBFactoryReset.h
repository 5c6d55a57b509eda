#pragma once

class DialogSink;
class WebClient;
struct Session;

// ResetRevBToDefaults: the factory reset of a KMA-RG:rev.B after its update, through
// defaultsettings.html (for the session key) and restoreinfo.cgi. A failed request is logged and told
// in a plain box "Не удалось сбросить в дефолт"; the caller's restart wait goes on either way. The
// response goes to the dump "KmaRevBResetDefault.txt" when logging is on. True when the reset was accepted.
bool ResetRevBToDefaults(Session& session, WebClient& web, DialogSink& dialogs);

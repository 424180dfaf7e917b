/*
 * Holds the interface texts in German, English and Spanish and finds one by language code and key.
 * The rows are compile-time constants; during static initialization column() turns each language's
 * column into a table of key and text pairs, and LANG stores the three tables under their codes.
 * lang_text() then searches LANG in two steps, first the code, then the key, and hands out a
 * pointer into it. Nothing changes LANG after it is built, so lookups need no lock, but code that
 * runs during the static initialization of another source file cannot count on LANG being filled
 * yet.
 */
#include "core/lang.h"

#include <iterator>

#ifndef VARNOLL_COPYRIGHT
#error "VARNOLL_COPYRIGHT must come from the build"
#endif

namespace {

// One text in every language. The members are views of string literals, which live as long as the
// program, so copying a row's views into a table copies no text and leaves nothing to free.
struct Row {
  // The rows are filled by position, so this order must match the order of the strings in ROWS.
  // All four members have the same type: swapping de and en here would still compile and would
  // show each language's texts under the other's code. A row with its last string left out
  // compiles too, and its es is then an empty view.
  std::string_view key, de, en, es;
};

// One row per key, the three languages side by side so that a missing translation shows.
// The help texts are paragraphs joined by one empty line.
constexpr Row ROWS[] = {
    {"win", "Varnoll", "Varnoll", "Varnoll"},
    {"subtitle",
     "fuer Automationsaufgaben",
     "for automation tasks",
     "para tareas de automatización"},
    {"copyright", VARNOLL_COPYRIGHT, VARNOLL_COPYRIGHT, VARNOLL_COPYRIGHT},
    {"desc",
     "Dieses Programm erledigt wiederkehrende Klick- und Tastatur-Aufgaben von allein: automatisches Klicken in einstellbarem Takt, Start zu einer bestimmten Uhrzeit, sowie Aufnehmen und Abspielen ganzer Abläufe (Makros). Die gelben ?-Knöpfe erklären jeden Bereich.",
     "This program handles repetitive click and keyboard tasks for you: automatic clicking at a set rate, starting at a given time, plus recording and replaying whole sequences (macros). The yellow ? buttons explain each area.",
     "Este programa realiza por ti tareas repetitivas de clic y teclado: clics automáticos a un ritmo ajustable, inicio a una hora determinada, además de grabar y reproducir secuencias completas (macros). Los botones amarillos ? explican cada apartado."},
    {"info", "Erklaerung anzeigen", "Show explanation", "Mostrar explicación"},
    {"close", "Schliessen", "Close", "Cerrar"},
    {"topmost", "Immer im Vordergrund", "Always on top", "Siempre visible"},
    {"grp_click", "AUTO-KLICKER", "AUTO CLICKER", "AUTOCLIC"},
    {"grp_macro", "MAKRO-REKORDER", "MACRO RECORDER", "GRABADOR DE MACROS"},
    {"sec_click", "Klick-Einstellungen", "Click settings", "Ajustes de clic"},
    {"interval", "Intervall zwischen Klicks", "Interval between clicks", "Intervalo entre clics"},
    {"h", "Std", "hrs", "h"},
    {"m", "Min", "min", "min"},
    {"s", "Sek", "sec", "seg"},
    {"ms", "Ms", "ms", "ms"},
    {"button", "Maustaste", "Mouse button", "Botón del ratón"},
    {"left", "Links", "Left", "Izquierdo"},
    {"right", "Rechts", "Right", "Derecho"},
    {"position", "Klick-Position", "Click position", "Posición del clic"},
    {"cur", "Aktuelle Mausposition", "Current mouse position", "Posición actual del ratón"},
    {"fix", "Feste Position", "Fixed position", "Posición fija"},
    {"getpos", "Position holen (3 s)", "Grab position (3 s)", "Capturar posición (3 s)"},
    {"limit", "Anzahl Klicks begrenzen", "Limit number of clicks", "Limitar número de clics"},
    {"count", "Anzahl:", "Count:", "Cantidad:"},
    {"sec_time", "Uhr & Zeitplan", "Clock & schedule", "Reloj y programación"},
    {"clock", "Uhrzeit", "Time", "Hora"},
    {"sched",
     "Automatisch starten um (HH:MM)",
     "Auto-start at (HH:MM)",
     "Iniciar automáticamente a las (HH:MM)"},
    {"sec_ctrl", "Steuerung", "Control", "Control"},
    {"hotkey", "Hotkey (Start/Stopp)", "Hotkey (start/stop)", "Tecla rápida (inicio/paro)"},
    {"start", "Start", "Start", "Iniciar"},
    {"stop", "Stopp", "Stop", "Parar"},
    {"status", "Status", "Status", "Estado"},
    {"idle", "Bereit", "Ready", "Listo"},
    {"run", "Laeuft ...", "Running ...", "En marcha ..."},
    {"wait", "Wartet auf Uhrzeit ...", "Waiting for time ...", "Esperando la hora ..."},
    {"sec_stats", "Statistik", "Statistics", "Estadísticas"},
    {"clicks", "Klicks gezaehlt", "Clicks counted", "Clics contados"},
    {"runtime", "Laufzeit", "Runtime", "Tiempo activo"},
    {"rec", "Aufnehmen", "Record", "Grabar"},
    {"play_stop", "Stopp", "Stop", "Parar"},
    {"rec_moves",
     "Mausbewegungen aufnehmen",
     "Record mouse movement",
     "Grabar movimiento del ratón"},
    {"reps", "Wiederholungen", "Repeats", "Repeticiones"},
    {"loop", "Dauerschleife", "Loop forever", "Bucle continuo"},
    {"macro_name", "Name", "Name", "Nombre"},
    {"save", "Speichern", "Save", "Guardar"},
    {"load", "Laden", "Load", "Cargar"},
    {"delete", "Loeschen", "Delete", "Borrar"},
    {"macro_list", "Gespeicherte Makros", "Saved macros", "Macros guardadas"},
    {"m_idle", "Kein Makro aufgenommen", "No macro recorded", "Ninguna macro grabada"},
    {"m_ready",
     "Makro bereit ({n} Schritte)",
     "Macro ready ({n} steps)",
     "Macro lista ({n} pasos)"},
    {"m_recording", "Aufnahme laeuft ...", "Recording ...", "Grabando ..."},
    {"m_playing", "Spielt ab ...", "Playing ...", "Reproduciendo ..."},
    {"m_saved", "Gespeichert", "Saved", "Guardada"},
    {"hotkey_rec",
     "Hotkey Aufnahme (Start/Stopp)",
     "Hotkey record (start/stop)",
     "Tecla grabación (iniciar/parar)"},
    {"hotkey_play",
     "Hotkey Abspielen (Start/Stopp)",
     "Hotkey play (start/stop)",
     "Tecla reproducción (iniciar/parar)"},
    {"hint",
     "Tipp: {k1} = Klicker Start/Stopp  ·  {k2} = Aufnahme Start/Stopp  ·  {k3} = Makro abspielen/stoppen.  Die Hotkeys wirken auch, wenn das Fenster im Hintergrund liegt.",
     "Tip: {k1} = clicker start/stop  ·  {k2} = recording start/stop  ·  {k3} = play/stop macro.  Hotkeys also work while the window is in the background.",
     "Consejo: {k1} = autoclic iniciar/parar  ·  {k2} = grabación iniciar/parar  ·  {k3} = reproducir/parar macro.  Las teclas rápidas funcionan también en segundo plano."},
    {"info_time",
     "UHR & ZEITPLAN\n\n"
     "Oben siehst du die aktuelle Uhrzeit und das Datum.\n\n"
     "Hakst du 'Automatisch starten um' an und trägst eine Zeit im Format HH:MM ein (z. B. 14:30), startet der Auto-Klicker zu dieser Uhrzeit von allein.\n\n"
     "Praktisch, wenn etwas zu einem festen Zeitpunkt loslaufen soll.",
     "CLOCK & SCHEDULE\n\n"
     "The top shows the current time and date.\n\n"
     "Tick 'Auto-start at' and enter a time as HH:MM (e.g. 14:30) and the auto clicker starts by itself at that time.\n\n"
     "Handy when something should run at a fixed moment.",
     "RELOJ Y PROGRAMACIÓN\n\n"
     "Arriba se muestran la hora y la fecha actuales.\n\n"
     "Marca 'Iniciar automáticamente a las' e introduce una hora en formato HH:MM (p. ej. 14:30) y el autoclic arrancará solo a esa hora.\n\n"
     "Práctico cuando algo debe empezar en un momento fijo."},
    {"info_click",
     "KLICK-EINSTELLUNGEN\n\n"
     "• Intervall: Wie lange zwischen zwei Klicks gewartet wird — in Stunden, Minuten, Sekunden und Millisekunden. Beispiel: 0/0/0/100 = alle 100 ms ein Klick.\n\n"
     "• Maustaste: Links- oder Rechtsklick.\n\n"
     "• Klick-Position: Entweder dort, wo die Maus gerade ist, oder an einer festen Stelle. Mit 'Position holen (3 s)' fährst du die Maus an die Wunschstelle — nach 3 Sekunden wird sie übernommen.\n\n"
     "• Anzahl begrenzen: Stoppt automatisch nach so vielen Klicks.",
     "CLICK SETTINGS\n\n"
     "• Interval: How long to wait between two clicks — hours, minutes, seconds and milliseconds. Example: 0/0/0/100 = one click every 100 ms.\n\n"
     "• Mouse button: Left or right click.\n\n"
     "• Click position: Either wherever the mouse is, or at a fixed spot. Use 'Grab position (3 s)' to move the mouse to the spot — it is captured after 3 seconds.\n\n"
     "• Limit count: Stops automatically after that many clicks.",
     "AJUSTES DE CLIC\n\n"
     "• Intervalo: Cuánto esperar entre dos clics — horas, minutos, segundos y milisegundos. Ejemplo: 0/0/0/100 = un clic cada 100 ms.\n\n"
     "• Botón del ratón: Clic izquierdo o derecho.\n\n"
     "• Posición del clic: Donde esté el ratón, o en un punto fijo. Usa 'Capturar posición (3 s)' para llevar el ratón al punto — se captura tras 3 segundos.\n\n"
     "• Limitar cantidad: Se detiene automáticamente tras ese número de clics."},
    {"info_ctrl",
     "STEUERUNG\n\n"
     "• Hotkey: Die Taste, mit der du den Auto-Klicker startest und stoppst — auch wenn das Fenster im Hintergrund liegt (Standard F6).\n\n"
     "• Start / Stopp: Startet oder stoppt das automatische Klicken.\n\n"
     "• Status zeigt an, ob gerade geklickt wird oder auf eine Uhrzeit gewartet wird.",
     "CONTROL\n\n"
     "• Hotkey: The key that starts and stops the auto clicker — even while the window is in the background (default F6).\n\n"
     "• Start / Stop: Starts or stops the automatic clicking.\n\n"
     "• Status shows whether it is clicking or waiting for a time.",
     "CONTROL\n\n"
     "• Tecla rápida: La tecla que inicia y detiene el autoclic — incluso con la ventana en segundo plano (por defecto F6).\n\n"
     "• Iniciar / Parar: Inicia o detiene el clic automático.\n\n"
     "• Estado indica si está haciendo clic o esperando una hora."},
    {"info_macro",
     "MAKRO-REKORDER\n\n"
     "Ein Makro ist ein aufgezeichneter Ablauf aus Mausklicks, Mausbewegungen und Tasten.\n\n"
     "• Aufnehmen: Zeichnet alles auf, was du tust — mit den echten Pausen dazwischen. Beenden mit 'Aufnahme stopp' oder Taste F7.\n\n"
     "• Abspielen (F8): Spielt den Ablauf 1:1 wieder ab. Wähle die Anzahl der Wiederholungen oder 'Dauerschleife'.\n\n"
     "• Mausbewegungen aufnehmen: Aus = nur Klicks und Tasten (kleinere Makros).\n\n"
     "• Speichern / Laden / Löschen: Makros bekommen einen Namen und liegen im Ordner 'makros'.\n\n"
     "Achtung: Beim Abspielen bewegt sich die Maus wirklich — lass sie in Ruhe, bis es fertig ist.",
     "MACRO RECORDER\n\n"
     "A macro is a recorded sequence of mouse clicks, movements and keystrokes.\n\n"
     "• Record: Captures everything you do — with the real pauses in between. Stop with 'Stop recording' or key F7.\n\n"
     "• Play (F8): Replays the sequence exactly. Choose the number of repeats or 'Loop forever'.\n\n"
     "• Record mouse movement: Off = clicks and keys only (smaller macros).\n\n"
     "• Save / Load / Delete: Macros get a name and live in the 'makros' folder.\n\n"
     "Note: during playback the mouse really moves — leave it alone until it is done.",
     "GRABADOR DE MACROS\n\n"
     "Una macro es una secuencia grabada de clics, movimientos del ratón y teclas.\n\n"
     "• Grabar: Captura todo lo que haces — con las pausas reales entre medias. Detén con 'Detener grabación' o la tecla F7.\n\n"
     "• Reproducir (F8): Repite la secuencia igual. Elige el número de repeticiones o 'Bucle continuo'.\n\n"
     "• Grabar movimiento del ratón: Desactivado = solo clics y teclas (macros más pequeñas).\n\n"
     "• Guardar / Cargar / Borrar: Las macros reciben un nombre y se guardan en la carpeta 'makros'.\n\n"
     "Aviso: durante la reproducción el ratón se mueve de verdad — no lo toques hasta que termine."},
};

// Builds the table of one language from ROWS. `text` is a pointer to a member of Row and picks the
// column, so one loop serves all languages: column(&Row::en) turns the row with the key "stop"
// into the pair "stop", "Stop", and column(&Row::es) turns the same row into "stop", "Parar". ROWS
// is constexpr and so is ready before any dynamic initialization, which lets the initializer of
// LANG call this.
TextTable column(std::string_view Row::*text) {
  TextTable table;
  // The final size is known, so the table gets its memory once instead of growing in steps.
  table.reserve(std::size(ROWS));
  // Every row is taken in order and unchecked, so all tables have the same keys at the same
  // places. A key that appears in two rows would be entered twice, and lang_text() would find only
  // the first.
  for (const Row& row : ROWS) table.emplace_back(row.key, row.*text);
  return table;
}

}  // namespace

// The codes here are what lang_text() compares with. A further language needs a member in Row, a
// string in each row, an entry here and its code in is_language(), which keeps its own list.
const std::vector<std::pair<std::string_view, TextTable>> LANG{
    {"de", column(&Row::de)},
    {"en", column(&Row::en)},
    {"es", column(&Row::es)},
};

// The text for `key` in the language `lang`, or null when either is unknown. Both are compared
// byte for byte, so "DE" or "de-AT" does not find "de". For "es" and "save" the loop passes over
// two tables, searches the third and returns the address of the view of "Guardar". The pointer
// leads into LANG, so the caller must not delete it. Placeholders such as {n} or {k1} are returned
// as they stand in the row, and an empty translation gives a pointer to an empty view, not null.
const std::string_view* lang_text(std::string_view lang, std::string_view key) {
  for (const auto& [code, table] : LANG) {
    if (code != lang) continue;
    // The binding has to be a reference: `text` then names the view stored in LANG, and its
    // address outlives this call. With a copy, the returned pointer would dangle as soon as the
    // loop moved on.
    for (const auto& [k, text] : table)
      if (k == key) return &text;
    // The language was found but has no such key. The search ends here without trying another
    // language, so any fallback is up to the caller.
    return nullptr;
  }
  // No table has this code; an empty `lang` ends here as well.
  return nullptr;
}

// Whether `lang` is exactly one of the three codes, in lower case and without a region. It
// compares with literals and not with LANG, so it also works before LANG is built. The two lists
// must agree: a code added only here would be accepted although lang_text() returns null for each
// of its keys, and one added only to LANG would be rejected although its texts exist.
bool is_language(std::string_view lang) {
  return lang == "de" || lang == "en" || lang == "es";
}

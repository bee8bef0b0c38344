/*
 * Looks up a text by row number and language in one constant table. The row number is the only
 * key, and the header names some rows by their position, so inserting or reordering rows changes
 * what callers get.
 */
#include "bar/dock_text.h"

namespace vm {

namespace {

// Both views point at string literals, so they stay valid for the whole run. In the table, a
// literal is split after a hex escape when the next letter is itself a hex digit, as in
// "A\xC3\xB1" "adir"; joined, the escape would swallow the "ad". Too many rows fail to compile,
// while missing ones become empty texts.
struct TextRow {
    std::string_view english, spanish;
};

// UTF-8; "&" marks a menu accelerator.
constexpr TextRow kRows[kDockTextRows] = {
    {"&Open", "&Abrir"},  // 0
    {"&New Window", "&Nueva ventana"},  // 1
    {"&Keep in Dock", "&Mantener en el Dock"},  // 2
    {"Move to &Side Dock", "Mover al Dock &lateral"},  // 3
    {"Move to &Main Dock", "Mover al Dock &principal"},  // 4
    {"Show in &Explorer", "Mostrar en el &Explorador"},  // 5
    {"&Quit", "&Salir"},  // 6
    {"&Empty Recycle Bin", "&Vaciar papelera"},  // 7
    {"Turn Hiding &On", "Activar &ocultaci\xC3\xB3n autom\xC3\xA1tica"},  // 8
    {"Turn Hiding &Off", "Desactivar &ocultaci\xC3\xB3n autom\xC3\xA1tica"},  // 9
    {"Quit &Velmoran", "Salir de &Velmoran"},  // 10
    {"Start", "Inicio"},  // 11
    {"Remove", "Quitar"},  // 12
    {"&Close", "&Cerrar"},  // 13
    {"Velmoran &Settings\xE2\x80\xA6", "&Ajustes de Velmoran\xE2\x80\xA6"},  // 14
    {"Velmoran &Website", "Sitio &web de Velmoran"},  // 15
    {"Send &Feedback / Report a Problem\xE2\x80\xA6", "Enviar &comentarios / informar de un problema\xE2\x80\xA6"},  // 16
    {"Add Apps &Pinned to the Windows Taskbar", "A\xC3\xB1" "adir apps &fijadas en la barra de Windows"},  // 17
    {"Run as a&dministrator", "Ejecutar como a&dministrador"},  // 18
    {"Show &Desktop", "Mostrar &escritorio"},  // 19
    {"AI usage", "Uso de IA"},  // 20
    {"Refresh", "Actualizar"},  // 21
    {"Refreshing\xE2\x80\xA6", "Actualizando\xE2\x80\xA6"},  // 22
    {"Sign in", "Inicia sesi\xC3\xB3n"},  // 23
    {"Unavailable", "No disponible"},  // 24
    {"Loading\xE2\x80\xA6", "Cargando\xE2\x80\xA6"},  // 25
    {"Not updated", "Sin actualizar"},  // 26
    {"Resets", "Reinicia"},  // 27
    {"Updated", "Actualizado hace"},  // 28
    {"used", "usado"},  // 29
    {"Hidden icons", "Iconos ocultos"},  // 30
    {"Network", "Red"},  // 31
    {"Volume", "Volumen"},  // 32
    {"Ethernet", "Ethernet"},  // 33
    {"Wi-Fi", "Wi-Fi"},  // 34
    {"Offline", "Sin conexi\xC3\xB3n"},  // 35
    {"Muted", "Silenciado"},  // 36
    {"No audio output", "Sin salida de audio"},  // 37
    {"Quick Settings", "Configuraci\xC3\xB3n r\xC3\xA1pida"},  // 38
    {"Notifications", "Notificaciones"},  // 39
    {"now", "ahora"},  // 40
    {"New notification", "Notificaci\xC3\xB3n nueva"},  // 41
    {"&Pin to Dock", "&Anclar al Dock"},  // 42
    {"Un&pin from Dock", "&Desanclar del Dock"},  // 43
    {"&Close window", "&Cerrar ventana"},  // 44
    {"&Close all windows", "&Cerrar todas las ventanas"},  // 45
    {"&End task", "&Finalizar tarea"},  // 46
    {"Recent", "Recientes"},  // 47
};

}  // namespace

std::string_view dock_text_in(std::uint8_t language, std::size_t row) {
    // Rows run from 0 to 47, so 48 already gives an empty view.
    if (row >= kDockTextRows) return {};
    // Language 0, the value for not yet chosen, also reads as English here.
    return language == 1 ? kRows[row].spanish : kRows[row].english;
}

// The language is asked for on every call, so a change shows at the next lookup; a view fetched
// earlier keeps its old language.
std::string_view dock_text(std::size_t row) { return dock_text_in(dock_language(), row); }

}  // namespace vm

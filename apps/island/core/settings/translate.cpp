/*
 * Replaces a fixed English text with its counterpart in the chosen language by searching a
 * constant table. TranslateText reads the shared language index and hands it to TranslateTextIn,
 * which finds the row by its English key and picks the column. Whatever cannot be translated comes
 * back as it was passed in, so callers need no error path. The table never changes and the index
 * is atomic, so lookups take no lock.
 */
#include "settings/translate.h"

#include <cwchar>

// Zero until a settings load stores another value, so early texts stay English. A change affects
// later lookups only: a string already fetched keeps its old language until its holder asks again.
std::atomic<int> UiLanguageIndex{0};

namespace {

// English key, the English column (never consulted), then the eleven languages.
const wchar_t* const kTable[][13] = {
    {L"Media", L"", L"Média", L"Multimedia", L"Medien", L"Mídia", L"Media", L"Медиа", L"Medya", L"मीडिया", L"媒体", L"メディア", L"미디어"},
    {L"Calendar", L"", L"Calendrier", L"Calendario", L"Kalender", L"Calendário", L"Calendario", L"Календарь", L"Takvim", L"कैलेंडर", L"日历", L"カレンダー", L"캘린더"},
    {L"Weather", L"", L"Météo", L"Tiempo", L"Wetter", L"Tempo", L"Meteo", L"Погода", L"Hava", L"मौसम", L"天气", L"天気", L"날씨"},
    {L"Hardware Monitor", L"", L"Moniteur matériel", L"Monitor de hardware", L"Hardware-Monitor", L"Monitor de hardware", L"Monitor hardware", L"Монитор системы", L"Donanım İzleme", L"हार्डवेयर मॉनिटर", L"硬件监视器", L"ハードウェア モニター", L"하드웨어 모니터"},
    {L"File Tray", L"", L"Bac à fichiers", L"Bandeja de archivos", L"Dateiablage", L"Bandeja de arquivos", L"Vassoio file", L"Файлы", L"Dosya Tepsisi", L"फ़ाइल ट्रे", L"文件托盘", L"ファイル トレイ", L"파일 트레이"},
    {L"Bluetooth", L"", L"Bluetooth", L"Bluetooth", L"Bluetooth", L"Bluetooth", L"Bluetooth", L"Bluetooth", L"Bluetooth", L"ब्लूटूथ", L"蓝牙", L"Bluetooth", L"블루투스"},
    {L"Copied", L"", L"Copié", L"Copiado", L"Kopiert", L"Copiado", L"Copiato", L"Скопировано", L"Kopyalandı", L"कॉपी किया गया", L"已复制", L"コピーしました", L"복사됨"},
    {L"Volume", L"", L"Volume", L"Volumen", L"Lautstärke", L"Volume", L"Volume", L"Громкость", L"Ses", L"वॉल्यूम", L"音量", L"音量", L"볼륨"},
    {L"Brightness", L"", L"Luminosité", L"Brillo", L"Helligkeit", L"Brilho", L"Luminosità", L"Яркость", L"Parlaklık", L"चमक", L"亮度", L"明るさ", L"밝기"},
    {L"Muted", L"", L"Muet", L"Silenciado", L"Stumm", L"Sem som", L"Muto", L"Без звука", L"Sessiz", L"म्यूट", L"已静音", L"ミュート", L"음소거"},
    {L"Low Battery", L"", L"Batterie faible", L"Batería baja", L"Akku schwach", L"Bateria fraca", L"Batteria scarica", L"Батарея разряжена", L"Pil Az", L"बैटरी कम", L"电量低", L"バッテリー残量低下", L"배터리 부족"},
    {L"Charging", L"", L"En charge", L"Cargando", L"Wird geladen", L"Carregando", L"In carica", L"Зарядка", L"Şarj oluyor", L"चार्ज हो रहा है", L"正在充电", L"充電中", L"충전 중"},
    {L"Connected", L"", L"Connecté", L"Conectado", L"Verbunden", L"Conectado", L"Connesso", L"Подключено", L"Bağlandı", L"कनेक्ट किया गया", L"已连接", L"接続済み", L"연결됨"},
    {L"Disconnected", L"", L"Déconnecté", L"Desconectado", L"Getrennt", L"Desconectado", L"Disconnesso", L"Отключено", L"Bağlantı kesildi", L"डिस्कनेक्ट किया गया", L"已断开", L"切断されました", L"연결 끊김"},
    {L"Caps Lock", L"", L"Verr. Maj", L"Bloq Mayús", L"Feststelltaste", L"Caps Lock", L"Blocco maiuscole", L"Caps Lock", L"Caps Lock", L"कैप्स लॉक", L"大写锁定", L"Caps Lock", L"Caps Lock"},
    {L"Num Lock", L"", L"Verr. Num", L"Bloq Num", L"Num-Taste", L"Num Lock", L"Blocco num", L"Num Lock", L"Num Lock", L"नम लॉक", L"数字锁定", L"Num Lock", L"Num Lock"},
    {L"On", L"", L"Activé", L"Activado", L"Ein", L"Ligado", L"Attivo", L"Вкл", L"Açık", L"चालू", L"开", L"オン", L"켜짐"},
    {L"Off", L"", L"Désactivé", L"Desactivado", L"Aus", L"Desligado", L"Disattivo", L"Выкл", L"Kapalı", L"बंद", L"关", L"オフ", L"꺼짐"},
    {L"Do Not Disturb", L"", L"Ne pas déranger", L"No molestar", L"Nicht stören", L"Não perturbe", L"Non disturbare", L"Не беспокоить", L"Rahatsız Etme", L"परेशान न करें", L"专注助手", L"応答不可", L"방해 금지"},
    {L"Focus", L"", L"Concentration", L"Concentración", L"Fokus", L"Foco", L"Concentrazione", L"Фокус", L"Odak", L"फ़ोकस", L"专注", L"集中", L"집중"},
    {L"Break", L"", L"Pause", L"Descanso", L"Pause", L"Pausa", L"Pausa", L"Перерыв", L"Mola", L"विराम", L"休息", L"休憩", L"휴식"},
    {L"Unknown", L"", L"Inconnu", L"Desconocido", L"Unbekannt", L"Desconhecido", L"Sconosciuto", L"Неизвестно", L"Bilinmiyor", L"अज्ञात", L"未知", L"不明", L"알 수 없음"},
    {L"Loading...", L"", L"Chargement...", L"Cargando...", L"Wird geladen...", L"Carregando...", L"Caricamento...", L"Загрузка...", L"Yükleniyor...", L"लोड हो रहा है...", L"加载中...", L"読み込み中...", L"불러오는 중..."},
    {L"Locating...", L"", L"Localisation...", L"Ubicando...", L"Standort...", L"Localizando...", L"Localizzazione...", L"Определение...", L"Konum...", L"स्थान...", L"定位中...", L"位置情報...", L"위치 확인 중..."},
    {L"Wind", L"", L"Vent", L"Viento", L"Wind", L"Vento", L"Vento", L"Ветер", L"Rüzgar", L"हवा", L"风速", L"風", L"바람"},
    {L"Feels Like", L"", L"Ressenti", L"Sensación", L"Gefühlt", L"Sensação", L"Percepita", L"Ощущается", L"Hissedilen", L"महसूस", L"体感", L"体感", L"체감"},
    {L"Humidity", L"", L"Humidité", L"Humedad", L"Luftfeuchte", L"Umidade", L"Umidità", L"Влажность", L"Nem", L"नमी", L"湿度", L"湿度", L"습도"},
    {L"Drag files here", L"", L"Déposez des fichiers ici", L"Arrastra archivos aquí", L"Dateien hierher ziehen", L"Arraste arquivos aqui", L"Trascina i file qui", L"Перетащите файлы сюда", L"Dosyaları buraya sürükleyin", L"फ़ाइलें यहाँ खींचें", L"将文件拖到此处", L"ここにファイルをドラッグ", L"여기에 파일을 끌어다 놓으세요"},
    {L"No devices", L"", L"Aucun appareil", L"Sin dispositivos", L"Keine Geräte", L"Nenhum dispositivo", L"Nessun dispositivo", L"Нет устройств", L"Cihaz yok", L"कोई डिवाइस नहीं", L"无设备", L"デバイスなし", L"장치 없음"},
    {L"item", L"", L"élément", L"elemento", L"Element", L"item", L"elemento", L"элемент", L"öğe", L"आइटम", L"项", L"項目", L"항목"},
    {L"items", L"", L"éléments", L"elementos", L"Elemente", L"itens", L"elementi", L"элементов", L"öğe", L"आइटम", L"项", L"項目", L"항목"},
    {L"Media source", L"", L"Source multimédia", L"Fuente multimedia", L"Medienquelle", L"Fonte de mídia", L"Sorgente multimediale", L"Источник медиа", L"Medya kaynağı", L"मीडिया स्रोत", L"媒体来源", L"メディア ソース", L"미디어 소스"},
    {L"Auto", L"", L"Auto", L"Automático", L"Automatisch", L"Automático", L"Automatico", L"Авто", L"Otomatik", L"स्वचालित", L"自动", L"自動", L"자동"},
    {L"Playing from %s", L"", L"Lecture depuis %s", L"Reproduciendo desde %s", L"Wiedergabe über %s", L"Reproduzindo em %s", L"In riproduzione da %s", L"Воспроизводится в %s", L"%s üzerinden oynatılıyor", L"%s से चल रहा है", L"正在 %s 中播放", L"%s で再生中", L"%s에서 재생 중"},
    {L"Paused in %s", L"", L"En pause dans %s", L"En pausa en %s", L"Pausiert in %s", L"Pausado em %s", L"In pausa in %s", L"Приостановлено в %s", L"%s içinde duraklatıldı", L"%s में रोका गया", L"已在 %s 中暂停", L"%s で一時停止中", L"%s에서 일시 중지됨"},
};

}  // namespace

// The result is either a literal from the table, which lives as long as the program, or the
// caller's own pointer, which lives only as long as the caller's text. Treat it as borrowed: do
// not free it, and do not keep it beyond the life of the text passed in.
const wchar_t* TranslateTextIn(const wchar_t* text, int i) {
    // Null comes back as null and never reaches wcscmp, which cannot take it. Index 0 needs no
    // lookup because the keys are English already, and an index outside 1 to 11 also falls back to
    // English. The limits keep i + 1 between 2 and 12, inside the thirteen columns; another
    // language needs a wider table and a higher limit here together.
    if (text == nullptr || i < 1 || i > 11) return text;
    // A plain scan from the top that stops at the first match, so a second row with the same key
    // would never be reached. The row count comes from the table, so a new text needs nothing but
    // its row.
    for (const auto& row : kTable) {
        // The match is exact, including case and spaces: "Media" is found, "media" is not. For
        // "Weather" and index 3 the result is row[4], "Wetter", because the key and the unused
        // English column come first. An empty cell gives the English text. Every row must fill all
        // thirteen cells, since one left out would be a null pointer and is read here. Keys with
        // %s have to be looked up before the name is filled in; the finished sentence would match
        // no row.
        if (std::wcscmp(row[0], text) == 0) return row[i + 1][0] ? row[i + 1] : text;
    }
    // Reaching the end is a normal outcome: a text without a row, such as a name, passes through
    // unchanged.
    return text;
}

// The index is loaded once and passed by value, so the range check and the column choice agree
// even if a settings load changes the language in between.
const wchar_t* TranslateText(const wchar_t* text) { return TranslateTextIn(text, UiLanguageIndex.load()); }

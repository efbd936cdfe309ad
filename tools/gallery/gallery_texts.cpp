/*
 * Holds the gallery's captions as one constant table per language and picks a table by language
 * code. The tables are built at compile time from string literals, so a lookup allocates nothing
 * and the reference it returns stays valid for the whole run. Each table fills the struct by
 * position, which ties the order of the strings here to the order of the fields in the header.
 */
#include "gallery_texts.h"

namespace zuno {

namespace {

// The order is title and subtitle, eight section headings, eight state names, then the four
// captions of the kit page. All 22 fields have the same type, so two swapped strings still compile
// and simply show up under the wrong heading. A string left out shifts the ones after it and
// leaves the last field empty.
constexpr GalleryTexts kEnglish{
    "Interface gallery", "Every control in each of its states", "Buttons", "Chips, tabs and menus",
    "Lists and rows", "Text fields", "Messages and progress", "Avatars", "Icons",
    "Pairing code and tiles", "Normal", "Hover", "Focused", "Pressed", "Disabled", "Busy", "Empty",
    "Error",
    "Screen kit", "Rails and tiles", "Sheets, cards and menus", "Grid, artwork and bars"};

// The strings are stored in reading order, first letter first, like the other tables; laying them
// out from right to left is left to the text drawing.
constexpr GalleryTexts kArabic{
    "معرض الواجهة", "كل عنصر تحكم بجميع حالاته", "الأزرار", "الرقائق والألسنة والقوائم",
    "القوائم والصفوف", "حقول النص", "الرسائل والتقدّم", "الصور الرمزية", "الأيقونات",
    "رمز الاقتران والبطاقات", "عادي", "مرور المؤشر", "محدَّد", "مضغوط", "معطَّل", "مشغول", "فارغ",
    "خطأ",
    "أدوات الشاشات", "الصفوف والبطاقات", "الألواح والبطاقات والقوائم", "الشبكة والصور والأشرطة"};

constexpr GalleryTexts kGerman{
    "Oberflächen-Galerie", "Jedes Bedienelement in jedem Zustand", "Schaltflächen",
    "Chips, Tabs und Menüs", "Listen und Zeilen", "Textfelder", "Meldungen und Fortschritt",
    "Avatare", "Symbole", "Kopplungscode und Kacheln", "Normal", "Zeiger darüber", "Fokussiert",
    "Gedrückt", "Deaktiviert", "Beschäftigt", "Leer", "Fehler",
    "Bildschirm-Bausteine", "Leisten und Kacheln", "Seitenleisten, Karten und Menüs", "Raster, Bilder und Leisten"};

constexpr GalleryTexts kFrench{
    "Galerie de l'interface", "Chaque commande dans chacun de ses états", "Boutons",
    "Puces, onglets et menus", "Listes et lignes", "Champs de texte", "Messages et progression",
    "Avatars", "Icônes", "Code d'association et vignettes", "Normal", "Survol", "Focus", "Appuyé",
    "Désactivé", "Occupé", "Vide", "Erreur",
    "Éléments d'écran", "Rangées et vignettes", "Panneaux, cartes et menus", "Grille, images et barres"};

constexpr GalleryTexts kSpanish{
    "Galería de la interfaz", "Cada control en cada uno de sus estados", "Botones",
    "Chips, pestañas y menús", "Listas y filas", "Campos de texto", "Mensajes y progreso",
    "Avatares", "Iconos", "Código de vinculación y miniaturas", "Normal", "Al pasar", "Enfocado",
    "Pulsado", "Desactivado", "Ocupado", "Vacío", "Error",
    "Piezas de pantalla", "Filas y miniaturas", "Paneles, tarjetas y menús", "Cuadrícula, imágenes y barras"};

constexpr GalleryTexts kItalian{
    "Galleria dell'interfaccia", "Ogni controllo in ciascuno dei suoi stati", "Pulsanti",
    "Chip, schede e menu", "Elenchi e righe", "Campi di testo", "Messaggi e avanzamento", "Avatar",
    "Icone", "Codice di abbinamento e riquadri", "Normale", "Al passaggio", "Attivo", "Premuto",
    "Disattivato", "Occupato", "Vuoto", "Errore",
    "Elementi delle schermate", "File e riquadri", "Pannelli, schede e menu", "Griglia, immagini e barre"};

constexpr GalleryTexts kPortuguese{
    "Galeria da interface", "Cada controle em cada um dos seus estados", "Botões",
    "Chips, abas e menus", "Listas e linhas", "Campos de texto", "Mensagens e progresso",
    "Avatares", "Ícones", "Código de pareamento e miniaturas", "Normal", "Ao passar", "Em foco",
    "Pressionado", "Desativado", "Ocupado", "Vazio", "Erro",
    "Peças de tela", "Fileiras e miniaturas", "Painéis, cartões e menus", "Grade, imagens e barras"};

constexpr GalleryTexts kRussian{
    "Галерея интерфейса", "Каждый элемент управления во всех состояниях", "Кнопки",
    "Чипы, вкладки и меню", "Списки и строки", "Текстовые поля", "Сообщения и прогресс",
    "Аватары", "Значки", "Код привязки и плитки", "Обычное", "Наведение", "В фокусе", "Нажато",
    "Недоступно", "Занято", "Пусто", "Ошибка",
    "Элементы экранов", "Ряды и плитки", "Панели, карточки и меню", "Сетка, изображения и панели"};

constexpr GalleryTexts kGreek{
    "Συλλογή διεπαφής", "Κάθε στοιχείο ελέγχου σε κάθε κατάστασή του", "Κουμπιά",
    "Ετικέτες, καρτέλες και μενού", "Λίστες και γραμμές", "Πεδία κειμένου",
    "Μηνύματα και πρόοδος", "Άβαταρ", "Εικονίδια", "Κωδικός σύζευξης και πλακίδια", "Κανονικό",
    "Με δείκτη", "Εστιασμένο", "Πατημένο", "Ανενεργό", "Απασχολημένο", "Κενό", "Σφάλμα",
    "Στοιχεία οθονών", "Σειρές και πλακίδια", "Πλαίσια, κάρτες και μενού", "Πλέγμα, εικόνες και γραμμές"};

}  // namespace

// Compares the whole code, case included, so "de" finds German while "DE" or "de-AT" falls through
// to English. A new language needs its table above and a line here; without the line its table is
// never reached.
const GalleryTexts& galleryTexts(std::string_view code) {
    if (code == "ar") return kArabic;
    if (code == "de") return kGerman;
    if (code == "fr") return kFrench;
    if (code == "es") return kSpanish;
    if (code == "it") return kItalian;
    if (code == "pt") return kPortuguese;
    if (code == "ru") return kRussian;
    if (code == "el") return kGreek;
    // Also the answer for "en" itself and for an empty code, so a caller gets a complete table
    // whatever it passes.
    return kEnglish;
}

}  // namespace zuno

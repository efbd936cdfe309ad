// The Russian string table.

#include <string>
#include <string_view>
#include <vector>

#include "ui/strings/message_text.h"
#include "ui/strings/string_tables.h"

namespace zuno {

namespace {

using messageText::countPhrase;
using messageText::join;
using messageText::number;

// Builds the complete set of Russian interface texts and hands it out as one shared, read-only
// table. Fixed texts are stored directly, while texts with a name, number or time in them are
// functions that glue their arguments into a Russian sentence. The small helpers above the table
// choose the word form the sentence needs, because Russian nouns change with case and count:
// library codes become a plural noun, kinds and crew jobs become labels, and seconds become a
// counted phrase. Those helpers match English codes exactly, so callers pass codes to them, not
// translated names. The table keeps no changing state, and its functions depend on their arguments
// alone.
std::string_view noun(std::string_view library) {
    // These nouns follow "Все" and "Показать все". For inanimate nouns the nominative and
    // accusative plurals are the same, so one form serves both: "Все каналы" and "Показать все
    // каналы".
    if (library == "LIVE") return "каналы";
    if (library == "SERIES") return "сериалы";
    // Every other code, "MOVIES" among them, ends up here. A new library code would therefore be
    // called "фильмы" until it gets its own test above.
    return "фильмы";
}

// The noun in the genitive plural, after "не найдено" and "поиск".
std::string_view genitiveNoun(std::string_view library) {
    // "не найдено" is a negated phrase and puts its noun in the genitive, so noun() cannot be
    // reused: "LIVE" must give "не найдено каналов", not "не найдено каналы".
    if (library == "LIVE") return "каналов";
    if (library == "SERIES") return "сериалов";
    // The fallback matches the one in noun(), so a code that neither function tests is called
    // films in both forms. A new library has to be added to the two functions together.
    return "фильмов";
}

// Turns the kind of a single item into a capitalised singular label, which providerLibrary places
// at the start of its text. The codes differ from the library codes used by noun(): a film is
// "MOVIE" here, and passing "MOVIES" would match nothing and come out as "Сериал".
std::string_view kindName(std::string_view kind) {
    if (kind == "MOVIE") return "Фильм";
    // "Серия" is one episode and "Сериал" is the whole show. The words look alike, but swapping
    // them changes the meaning.
    if (kind == "EPISODE") return "Серия";
    // The short word keeps the combined label compact, as in "Эфир · Медиатека провайдера". The
    // separate kindLive text uses the longer "Канал в эфире".
    if (kind == "LIVE") return "Эфир";
    // Series have no test of their own, so they share this line with any unlisted kind. The
    // default here is a series, whereas noun() and genitiveNoun() default to films.
    return "Сериал";
}

// Translates a crew department from its English name. The result names a field of work, not a
// person, which sets it apart from role(): "Editing" gives "Монтаж" here, while "Editor" gives
// "Монтажёр" there. The comparison is exact, so a different letter case or an extra space skips
// the translation.
std::string_view department(std::string_view name) {
    // "Актёрская работа" names the activity, so it fits a performer of either gender, which
    // "Актёр" would not do equally well.
    if (name == "Acting") return "Актёрская работа";
    if (name == "Directing") return "Режиссура";
    if (name == "Writing") return "Сценарий";
    // The verbal noun is needed here because "Производство" would suggest manufacturing or the
    // making of the film as a whole, not the work of producers.
    if (name == "Production") return "Продюсирование";
    if (name == "Sound") return "Звук";
    // "Camera" means the work of the camera crew here. A literal "Камера" would name the device.
    if (name == "Camera") return "Операторская работа";
    if (name == "Editing") return "Монтаж";
    // "Art" covers the look of the production, hence the longer phrase. The literal "Искусство"
    // would mean art in general.
    if (name == "Art") return "Художественное оформление";
    // An unlisted department keeps its English name, so the label is untranslated but not blank.
    // The returned view then points at the caller's text instead of a literal, and is valid only
    // as long as that text is. personDepartment copies it into a std::string at once for that
    // reason.
    return name;
}

// Translates one crew job from its English name, for crewRole. Whole names are compared, not
// beginnings, so the order of the tests does not matter: "Director of Photography" is not caught
// by the "Director" test, nor "Executive Producer" by "Producer".
std::string_view role(std::string_view name) {
    // searchDirectedBy spells out the same word in its own text, "Режиссёр: ", so a change of
    // wording here has to be repeated there to keep the two consistent.
    if (name == "Director") return "Режиссёр";
    // The singular is meant for one credited person. The plural "Создатели" is already the keyCrew
    // heading over the crew as a whole.
    if (name == "Creator") return "Создатель";
    // This credit names the contribution, not the person, as do "Story", "Novel" and "Characters"
    // below. The word is the same one department() gives for "Writing", so the two English terms
    // cannot be told apart in Russian.
    if (name == "Screenplay") return "Сценарий";
    // "Автор" keeps this credit distinct from "Screenplay", which is shown as "Сценарий" just
    // above.
    if (name == "Writer") return "Автор";
    if (name == "Story") return "Сюжет";
    if (name == "Novel") return "Роман";
    // A credit for having created the characters, so the plural stays even when it stands beside
    // one person's name.
    if (name == "Characters") return "Персонажи";
    if (name == "Producer") return "Продюсер";
    // Kept as a separate title because executive producer and producer are different credits.
    // Folding it into "Продюсер" would show two different jobs under one label.
    if (name == "Executive Producer") return "Исполнительный продюсер";
    // The English credit is longer than the Russian one needs to be: "Композитор" already means
    // the person who wrote the music.
    if (name == "Original Music Composer") return "Композитор";
    // "Оператор-постановщик" is the head of the camera work. A bare "Оператор" could be any camera
    // operator.
    if (name == "Director of Photography") return "Оператор-постановщик";
    if (name == "Editor") return "Монтажёр";
    // Names the activity, so the label works for a person or a casting team alike.
    if (name == "Casting") return "Кастинг";
    // Jobs outside the list pass through in English: "Gaffer" in gives "Gaffer" out. As in
    // department(), this result borrows the caller's memory, so it must be copied if it is to
    // outlive the argument.
    return name;
}

// "через N секунд": the accusative after "через".
std::string inSeconds(long long n) {
    // Only the one form shows the accusative: 1 gives "секунду", where a plain count has
    // "секунда". Russian picks the form by the last digits: 1 and 21 take one, 2 to 4 and 22 take
    // few, while 5, 11 to 14 and 20 take many. So 21 reads "21 секунду", but 11 reads "11 секунд".
    // By the usual plural categories, other is for fractions, which a whole number never reaches.
    // Callers supply "через" themselves.
    return countPhrase("ru", n, {.one = "секунду", .other = "секунд", .few = "секунды", .many = "секунд"});
}

}  // namespace

// Returns the same table on every call. It is built the first time the function runs, and C++
// guarantees that threads arriving together wait for that one construction. Callers get a const
// reference to an object that lasts until the program shuts down, so they must not free it and
// have no need to copy it. The functions inside capture nothing, so calling one changes nothing in
// the table.
const Strings& russianStrings() {
    // Designated initialisers must follow the order in which Strings declares its fields, so an
    // entry cannot be moved here alone without failing to compile. In the lists of pairs the first
    // item, such as "LIVE" or "smaller", is a lookup code that must stay as it is, and only the
    // second is translated. avatarFaceNames, avatarColorNames and monthsShort have no codes: an
    // entry is known by its position alone, so their order must be kept, with monthsShort running
    // from January to December.
    static const Strings table{
        .appName = "ZUNO",
        .whoIsWatching = "Кто смотрит?",
        .tagline = "Ваше избранное. Ваше место в каждой истории.",
        .addProfile = "Добавить профиль",
        .profilesStayLocal = "Профили и плейлисты хранятся только на этом компьютере.",
        .disclaimerTitle = "ZUNO — это только плеер",
        .disclaimerBody = "ZUNO не предоставляет, не распространяет, не размещает, не продаёт и не рекомендует никакой контент. В нём нет каналов, фильмов, сериалов и плейлистов, и он никак не связан ни с одним провайдером.",
        .disclaimerResponsibility = "Вы добавляете плейлисты сервисов, на которые уже подписаны. Только вы отвечаете за контент, который загружаете и воспроизводите, и за наличие права его смотреть.",
        .disclaimerTerms = "Условия использования: ",
        .disclaimerAccept = "Я понимаю и принимаю",
        .about = "О программе",
        .aboutTitle = "О ZUNO",
        .sync = "Синхронизация",
        .syncIntroTitle = "Синхронизация между устройствами",
        .syncIntroBody = "Войдите по электронной почте на каждом компьютере, телевизоре и телефоне с ZUNO, чтобы делиться плейлистами, профилями, историей просмотра, избранным и настройками воспроизведения.",
        .syncIntroPrivacy = "Данные для входа в плейлисты защищены сквозным шифрованием с помощью парольной фразы, которую знаете только вы. Каждое устройство само загружает каталоги у вашего провайдера.",
        .syncEmail = "Адрес электронной почты",
        .syncEmailCode = "Отправить код на почту",
        .syncSending = "Отправка…",
        .syncCodeTitle = "Введите код",
        .syncCodeHint = "Код из письма",
        .syncVerify = "Войти",
        .syncVerifying = "Вход…",
        .syncChangeEmail = "Использовать другой адрес",
        .syncResend = "Отправить новый код",
        .syncCreateTitle = "Создайте парольную фразу синхронизации",
        .syncCreateBody = "Она шифрует данные для входа в плейлисты, прежде чем они покинут этот компьютер. Её нужно будет ввести один раз на каждом новом устройстве. Восстановить её невозможно, поэтому храните её в надёжном месте.",
        .syncEnterTitle = "Введите парольную фразу синхронизации",
        .syncEnterHint = "Это парольная фраза, которую вы создали при первом включении синхронизации.",
        .syncPassphrase = "Парольная фраза",
        .syncPassphraseRepeat = "Повторите парольную фразу",
        .syncPassphraseMismatch = "Парольные фразы не совпадают.",
        .syncUnlock = "Разблокировать",
        .syncCreate = "Создать парольную фразу",
        .syncUnlocking = "Разблокировка… это может занять несколько секунд",
        .syncForgot = "Забыли парольную фразу?",
        .syncForgotTitle = "Стереть синхронизированные данные?",
        .syncForgotBody = "Без парольной фразы синхронизированные данные для входа в плейлисты прочитать нельзя. Стирание удалит всё, что хранится в вашем аккаунте. Данные на ваших устройствах сохранятся, а этот компьютер заново загрузит свои данные с новой парольной фразой.",
        .syncErase = "Стереть и начать заново",
        .pairPhoneUnavailable = "Вход с телефона сейчас недоступен.",
        .pairExpiredTitle = "Срок действия кода истёк",
        .pairPhoneTitle = "Вход с телефона",
        .pairScanHint = "Отсканируйте код камерой телефона.",
        .pairWaiting = "Ожидание телефона…",
        .pairPhoneSigningIn = "Вход…",
        .pairPhoneExpired = "Срок действия кода истёк, вот новый.",
        .pairPhoneCancelled = "Вход отменён на телефоне. Вот новый код.",
        .pairPhoneFailed = "Войти не удалось. Вот новый код.",
        .pairPhoneOffline = "Не удаётся связаться с ZUNO. Повторная попытка…",
        .pairUseEmail = "Войти по электронной почте",
        .pairQrLabel = "QR-код для входа с телефона",
        .syncCheckingAccount = "Проверка аккаунта…",
        .syncOnTitle = "Синхронизация включена",
        .syncNever = "Ещё не синхронизировано",
        .syncInProgress = "Синхронизация…",
        .syncNow = "Синхронизировать",
        .syncSignOut = "Выйти",
        .syncSignOutTitle = "Отключить синхронизацию на этом компьютере?",
        .syncSignOutBody = "Профили, плейлисты и история останутся на этом компьютере и в вашем аккаунте. Изменения перестанут синхронизироваться, пока вы снова не войдёте.",
        .syncUnavailable = "Синхронизация недоступна в этой сборке.",
        .profiles = "Профили",
        .profileName = "Имя профиля",
        .createAProfile = "Создать профиль",
        .editProfile = "Изменить профиль",
        .edit = "Изменить",
        .cancel = "Отмена",
        .save = "Сохранить",
        .saving = "Сохранение…",
        .deleteProfile = "Удалить профиль",
        .deleteProfileBody = "Прогресс просмотра этого профиля тоже будет удалён. Общие плейлисты останутся.",
        .deleteLabel = "Удалить",
        .keepProfile = "Оставить профиль",
        .avatarFace = "Лицо",
        .avatarBackground = "Фон",
        .avatarAnyBackground = "Любое лицо подходит к любому цвету фона.",
        .avatarFaceNames = {"Аватар «Робот»", "Аватар «Робот с куполом»", "Аватар «Роботы-близнецы»", "Аватар «Робот-телевизор»", "Аватар «Космонавт»", "Аватар «Робот-росток»", "Аватар «Кот»", "Аватар «Лиса»", "Аватар «Сова»", "Аватар «Медведь»", "Аватар «Кролик»", "Аватар «Панда»", "Аватар «Пингвин»", "Аватар «Лягушка»", "Аватар «Коала»", "Аватар «Щенок»"},
        .avatarColorNames = {"Индиго", "Бирюзовый", "Малиновый", "Янтарный", "Графитовый", "Лесной", "Сливовый", "Океан"},
        .addFirstPlaylist = "Добавьте первый плейлист",
        .actionAddPlaylist = "Добавить плейлист",
        .homeEmptyFooter = "Плейлисты общие для всех профилей на этом компьютере.",
        .chooseAPlaylist = "Выберите плейлист",
        .managePlaylists = "Управление плейлистами",
        .liveMoviesSeries = "Эфир · Фильмы · Сериалы",
        .refreshing = "Обновление…",
        .homeContinue = "Продолжить просмотр",
        .homeFavorites = "Избранное",
        .homeRecent = "Недавно просмотренные",
        .undo = "Отменить",
        .switchProfile = "Сменить профиль",
        .home = "Главная",
        .discardTitle = "Отменить введённое?",
        .discardBody = "Если уйти сейчас, изменения на этом экране будут потеряны.",
        .discard = "Не сохранять",
        .keepEditing = "Продолжить",
        .back = "Назад",
        .menuAddPlaylist = "Добавить плейлист",
        .yourPlaylists = "Ваши плейлисты",
        .sharedByEveryProfile = "Общие для всех профилей на этом компьютере. Каталоги обновляются ежедневно, пока ZUNO открыт, и каждый раз, когда вы к нему возвращаетесь.",
        .addXtreamProvider = "Добавьте провайдера Xtream, чтобы смотреть ТВ в эфире, фильмы и сериалы.",
        .refresh = "Обновить",
        .remove = "Удалить",
        .removePlaylistBody = "Сохранённый каталог, его загрузки и прогресс просмотра будут удалены для всех профилей.",
        .playlists = "Плейлисты",
        .playlistActive = "Активный плейлист",
        .playlistMakeActive = "Сделать активным",
        .playlistBrowse = "Открыть плейлист",
        .refreshingCatalog = "Обновление каталога…",
        .noSuccessfulRefresh = "Успешных обновлений ещё не было",
        .clearAndRetry = "Очистить и повторить",
        .moreActions = "Ещё",
        .clearPlaylistBody = "Сохранённый каталог и телепрограмма плейлиста будут удалены и загружены заново. История просмотра и избранное сохранятся.",
        .connectYourPlaylist = "Подключите плейлист",
        .connectHint = "Укажите адрес сервера Xtream или ссылку на плейлист get.php и данные аккаунта.",
        .editPlaylist = "Изменить плейлист",
        .editPlaylistHint = "При смене сервера или аккаунта сначала проверяется подключение, затем обновляется каталог.",
        .credentialsNote = "Данные для входа шифруются на этом компьютере. При включённой синхронизации они попадают на другие ваши устройства со сквозным шифрованием. Плейлист общий для всех профилей.",
        .playlistName = "Название плейлиста",
        .serverUrl = "Адрес сервера / списка",
        .playlistType = "Тип плейлиста",
        .typeXtream = "Аккаунт Xtream",
        .typeM3uLink = "Ссылка M3U",
        .typeM3uFile = "Файл M3U",
        .m3uLink = "Ссылка M3U",
        .m3uHint = "Вставьте ссылку M3U или M3U8 от вашего провайдера.",
        .chooseFile = "Выбрать файл",
        .replaceFile = "Заменить файл",
        .noFileChosen = "Файл не выбран",
        .username = "Имя пользователя",
        .password = "Пароль",
        .leaveBlankToKeepPassword = "Оставьте пустым, чтобы сохранить текущий пароль",
        .allowHttp = "Разрешить HTTP для этого провайдера (соединение не шифруется)",
        .connectPlaylist = "Подключить плейлист",
        .saveChanges = "Сохранить изменения",
        .syncPaused = "Синхронизация приостановлена",
        .couldNotFinishSync = "Не удалось завершить синхронизацию",
        .syncCancelled = "Синхронизация отменена",
        .syncingPlaylist = "Синхронизация плейлиста",
        .yourPlaylist = "Ваш плейлист",
        .checkingAccount = "Проверка аккаунта у провайдера…",
        .librariesReady = "Ваши медиатеки готовы.",
        .importCouldNotFinish = "Не удалось завершить импорт.",
        .libraryStateImported = "Импортировано",
        .libraryStateImporting = "Импорт…",
        .libraryStateWaiting = "Ожидание",
        .libraryStatePaused = "Приостановлено",
        .libraryStateFailed = "Ошибка",
        .libraryStateNotStarted = "Не начато",
        .libraryStateCancelled = "Отменено",
        .playlistSavedRefreshLater = "Плейлист сохранён. Его можно будет обновить в разделе «Плейлисты», когда провайдер будет готов.",
        .backToPlaylists = "К плейлистам",
        .syncTakesMoment = "Это может занять немного времени. Медиатеки сохранятся для быстрого просмотра.",
        .tmdbNotEndorsed = "Этот продукт использует API TMDB, но не одобрен и не сертифицирован TMDB.",
        .categories = "Категории",
        .findAChannel = "Найти канал",
        .browserHistory = "История",
        .browserHistoryEmpty = "В этой медиатеке вы ещё ничего не смотрели.",
        .browserFavoritesEmpty = "В этой медиатеке пока нет избранного.",
        .browserFavoritesHelp = "Откройте название и выберите «Добавить в избранное», чтобы оно появилось здесь.",
        .browserHistoryHelp = "Здесь появляется то, что вы смотрите в этой медиатеке.",
        .browserSearchHelp = "Попробуйте другой запрос или выберите другую категорию.",
        .couldNotReadLibrary = "Не удалось прочитать эту медиатеку.",
        .tryAgainLibrary = "Повторите попытку. Если ошибка не исчезнет, обновите этот плейлист в разделе «Плейлисты».",
        .retry = "Повторить",
        .startupProfiles = "Загрузка профилей…",
        .startupPlaylists = "Загрузка плейлистов…",
        .startupSlow = "Это занимает больше времени, чем обычно. Если ничего не изменится, попробуйте снова.",
        .liveTv = "ТВ в эфире",
        .refreshGuide = "Обновить телепрограмму",
        .selectChannelHint = "Выберите канал, чтобы смотреть его.",
        .previewHint = "Нажмите на канал, чтобы увидеть его здесь.",
        .previewAgainHint = "Нажмите ещё раз, чтобы открыть полноэкранный плеер.",
        .previewFailed = "Не удалось показать этот канал.",
        .downloadingProgrammes = "Загрузка телепрограммы…",
        .noGuideCached = "Телепрограмма ещё не сохранена. Каналы всё равно можно смотреть.",
        .guideNowMissing = "Сейчас · Нет данных о передаче",
        .guideNextMissing = "Далее · Нет данных о передаче",
        .kindMovie = "Фильм",
        .kindSeries = "Сериал",
        .kindEpisode = "Серия",
        .kindLive = "Канал в эфире",
        .overview = "Описание",
        .keyCrew = "Создатели",
        .topBilledCast = "В главных ролях",
        .similarTitles = "Похожие",
        .youMayAlsoLike = "Вам может понравиться",
        .seeAll = "Все",
        .personAll = "Все",
        .personLoading = "Поиск в этом плейлисте…",
        .personEmptyHint = "Поиск идёт по названию и году, поэтому то, что ваш провайдер называет иначе, может не найтись.",
        .personMissing = "В TMDB нет сведений об этом человеке.",
        .search = "Поиск",
        .searchPlaceholder = "Каналы, названия, жанры или люди",
        .searchNoResultsHint = "Попробуйте другое написание или меньше букв.",
        .searchPeople = "Люди",
        .searchChannels = "Каналы",
        .searchPeopleError = "Не удалось найти людей.",
        .searchPeopleLoading = "Поиск людей…",
        .viewOnTmdb = "Открыть в TMDB",
        .play = "Смотреть",
        .startOver = "Сначала",
        .resume = "Продолжить",
        .addFavorite = "Добавить в избранное",
        .trailer = "Трейлер",
        .removeFavorite = "Удалить из избранного",
        .refreshDetails = "Обновить сведения",
        .fetchingTmdb = "Получение сведений из TMDB…",
        .informationFromTmdb = "Сведения из TMDB",
        .detailsErrorTitle = "Не удалось обновить сведения",
        .episodes = "Серии",
        .noCachedEpisodes = "Сохранённых серий пока нет. Обновите сведения, чтобы попробовать снова.",
        .watched = "Просмотрено",
        .inProgress = "Смотрю",
        .playlistUnavailable = "Этот плейлист больше недоступен.",
        .itemUnavailable = "Этого нет в текущем каталоге.",
        .backToFilm = "Назад к фильму",
        .seekBack10 = "Назад на 10 секунд",
        .seekForward10 = "Вперёд на 10 секунд",
        .playbackPosition = "Позиция воспроизведения",
        .nextEpisode = "Следующая серия",
        .previousEpisode = "Предыдущая серия",
        .previousChannel = "Предыдущий канал",
        .nextChannel = "Следующий канал",
        .audio = "Звук",
        .subtitles = "Субтитры",
        .aspect = "Формат кадра",
        .speed = "Скорость",
        .done = "Готово",
        .liveSeekingUnavailable = "ЭФИР · Перемотка недоступна",
        .timelineUnavailable = "Шкала времени недоступна",
        .restart = "Перезапустить",
        .pause = "Пауза",
        .automatic = "Автоматически",
        .off = "Выкл.",
        .playbackFailed = "Ошибка воспроизведения",
        .streamFailed = "Не удалось воспроизвести эту трансляцию. Проверьте подключение и повторите попытку.",
        .playerUnavailable = "Не удалось запустить видеоплеер ZUNO. Переустановите ZUNO и повторите попытку.",
        .playingOffline = "Воспроизведение с этого компьютера",
        .fullscreen = "Полный экран",
        .exitFullscreen = "Выйти из полноэкранного режима",
        .loading = "Загрузка",
        .showPassword = "Показать пароль",
        .hidePassword = "Скрыть пароль",
        .clearText = "Очистить",
        .close = "Закрыть",
        .dismiss = "Скрыть",
        .storageFailed = "Не удалось открыть хранилище ZUNO на этом компьютере. Проверьте, не заполнен ли диск, и перезапустите ZUNO.",
        .downloads = "Загрузки",
        .downloadsSubtitle = "Общие для всех профилей на этом компьютере. Загрузка продолжается, пока ZUNO открыт.",
        .downloadsTabMovies = "Фильмы",
        .downloadsTabSeries = "Сериалы",
        .downloadsTabQueue = "Очередь",
        .downloadsPauseAll = "Приостановить все",
        .downloadsResumeAll = "Возобновить все",
        .downloadsUpNext = "Далее",
        .downloadsNeedsAttention = "Приостановленные и с ошибкой",
        .downloadsDownloading = "Загружается",
        .downloadsEmptyMovies = "Загруженных фильмов пока нет",
        .downloadsEmptyMoviesHint = "Откройте фильм и выберите «Загрузить», чтобы смотреть его без подключения.",
        .downloadsEmptySeries = "Загруженных сериалов пока нет",
        .downloadsEmptySeriesHint = "Откройте сериал, чтобы загрузить сезон или отдельные серии.",
        .downloadsEmptyQueue = "Ничего не загружается",
        .downloadsEmptyQueueHint = "Загрузки идут по одной, потому что большинство провайдеров разрешают только одно подключение.",
        .downloadsSeriesWatched = "Всё просмотрено",
        .downloadsSeriesReady = "Можно смотреть",
        .downloadAction = "Загрузить",
        .downloadQueuedPlain = "В очереди",
        .downloadDownloadingPlain = "Загрузка…",
        .downloadPausedPlain = "Приостановлено",
        .downloadWaitingPlayback = "Пауза на время просмотра",
        .downloadWaitingProvider = "Провайдер занят · повтор",
        .downloadWaitingRetry = "Связь потеряна · повтор",
        .downloadFailed = "Ошибка · Повторить",
        .downloadDone = "Загружено",
        .downloadAllEpisodes = "Загрузить все серии",
        .downloadAllDone = "Все серии загружены",
        .downloadHint = "Загрузки ждут в очереди и используют одно подключение за раз.",
        .downloadRemove = "Удалить загрузку",
        .downloadRemoveTitle = "Удалить эту загрузку?",
        .downloadRemoveMessage = "Файл будет удалён с этого компьютера. Прогресс просмотра сохранится.",
        .downloadRemoveAll = "Удалить все серии",
        .downloadRemoveAllMessage = "Все загруженные серии этого сериала будут удалены. Прогресс просмотра сохранится.",
        .downloadCancel = "Отменить загрузку",
        .downloadCancelTitle = "Отменить эту загрузку?",
        .downloadCancelMessage = "Уже загруженная часть будет удалена с этого компьютера.",
        .downloadKeep = "Оставить",
        .downloadMoveTop = "Загрузить следующим",
        .downloadPause = "Приостановить загрузку",
        .downloadResume = "Возобновить загрузку",
        .downloadedEyebrow = "Загружено",
        .downloadedSeriesEyebrow = "Загруженный сериал",
        .sort = "Сортировка",
        .sortTitle = {{"LIVE", "Сортировка ТВ в эфире"}, {"MOVIES", "Сортировка фильмов"}, {"SERIES", "Сортировка сериалов"}},
        .sortCategories = "Категории",
        .sortTitles = {{"LIVE", "Каналы в категории"}, {"MOVIES", "Фильмы в категории"}, {"SERIES", "Сериалы в категории"}},
        .sortTitlesShort = {{"LIVE", "Каналы"}, {"MOVIES", "Фильмы"}, {"SERIES", "Сериалы"}},
        .sortProvider = "Порядок провайдера",
        .sortChannelNumber = "Номер канала",
        .sortName = "Название А → Я",
        .sortNameDesc = "Название Я → А",
        .sortAdded = "Недавно добавленные",
        .sortYear = "Год, сначала новые",
        .sortRating = "Рейтинг, сначала высокий",
        .sortNoAdded = "Этот плейлист не передаёт даты добавления",
        .sortNoYear = "Этот плейлист не передаёт годы",
        .sortNoRating = "Этот плейлист не передаёт рейтинги",
        .sortAfterRefresh = "Будет доступно после обновления плейлиста",
        .sortRemembered = {{"LIVE", "Сохраняется для ТВ в эфире в этом профиле"}, {"MOVIES", "Сохраняется для фильмов в этом профиле"}, {"SERIES", "Сохраняется для сериалов в этом профиле"}},
        .sortReset = "Сбросить",
        .settingsTitle = "Настройки",
        .settingsSorting = "Сортировка",
        .settingsSortNote = "Если плейлист не поддерживает сортировку, в нём используется порядок провайдера.",
        .settingsResetSorting = "Вернуть везде порядок провайдера",
        .settingsGeneral = "Общие",
        .settingsPlayback = "Воспроизведение",
        .settingsDisplay = "Экран",
        .posterSize = "Размер постеров",
        .posterSizeNames = {{"smaller", "Меньше"}, {"standard", "Стандартный"}, {"larger", "Больше"}, {"largest", "Самый большой"}},
        .posterSizeDetails = {{"smaller", "Больше названий в ряду"}, {"standard", "По размеру этого экрана"}, {"larger", "Меньше постеров, но крупнее, с крупными названиями"}, {"largest", "Самые крупные постеры и названия, для просмотра издалека"}},
        .posterSizeNote = "Действует для фильмов и сериалов в этом профиле. С синхронизацией переходит вместе с профилем на другие ваши устройства.",
        .autoplayNext = "Автовоспроизведение следующей серии",
        .autoplayOn = "Вкл.",
        .autoplayOnDetail = "Следующая серия начнётся после 5-секундного отсчёта, который можно отменить",
        .autoplayOffDetail = "Воспроизведение останавливается и возвращается к списку серий",
        .controlBar = "Панель управления",
        .controlBarDefault = "Стандартная",
        .controlBarDefaultDetail = "«Сначала», «Назад» и «Далее» справа",
        .controlBarSwapped = "Зеркальная",
        .controlBarSwappedDetail = "«Сначала», «Назад» и «Далее» слева",
        .upNext = "Далее",
        .playNow = "Смотреть сейчас",
        .monthsShort = {"янв.", "февр.", "мар.", "апр.", "мая", "июн.", "июл.", "авг.", "сент.", "окт.", "нояб.", "дек."},
        .libraryNames = {{"LIVE", "ТВ в эфире"}, {"MOVIES", "Фильмы"}, {"SERIES", "Сериалы"}},
        .libraryTabs = {{"LIVE", "Эфир"}, {"MOVIES", "Фильмы"}, {"SERIES", "Сериалы"}},
        .libraryNouns = {{"LIVE", "каналы"}, {"MOVIES", "фильмы"}, {"SERIES", "сериалы"}},
        .playNextEpisode = "Смотреть следующую серию",
        .playlistFallbackName = "Ваш плейлист",
        .aspectNames = {{"FIT", "Вписать"}, {"CROP", "Заполнить / обрезать"}, {"STRETCH", "Растянуть"}, {"WIDE", "16:9"}, {"CLASSIC", "4:3"}},
        .trackLanguageNames = {{"ar", "арабский"}, {"bg", "болгарский"}, {"bn", "бенгальский"}, {"bs", "боснийский"}, {"ca", "каталанский"}, {"cs", "чешский"}, {"da", "датский"}, {"de", "немецкий"}, {"el", "греческий"}, {"en", "английский"}, {"es", "испанский"}, {"et", "эстонский"}, {"fa", "персидский"}, {"fi", "финский"}, {"fr", "французский"}, {"he", "иврит"}, {"hi", "хинди"}, {"hr", "хорватский"}, {"hu", "венгерский"}, {"id", "индонезийский"}, {"it", "итальянский"}, {"ja", "японский"}, {"ko", "корейский"}, {"ku", "курдский"}, {"lt", "литовский"}, {"lv", "латышский"}, {"mk", "македонский"}, {"ms", "малайский"}, {"nl", "нидерландский"}, {"no", "норвежский"}, {"nb", "норвежский букмол"}, {"pa", "панджаби"}, {"pl", "польский"}, {"pt", "португальский"}, {"ro", "румынский"}, {"ru", "русский"}, {"sk", "словацкий"}, {"sl", "словенский"}, {"sq", "албанский"}, {"sr", "сербский"}, {"sv", "шведский"}, {"ta", "тамильский"}, {"te", "телугу"}, {"th", "тайский"}, {"tr", "турецкий"}, {"uk", "украинский"}, {"ur", "урду"}, {"vi", "вьетнамский"}, {"zh", "китайский"}},
        .language = "Язык",
        .languageDevice = "Язык устройства",
        .languageNote = "Действует для этого профиля на всех устройствах, с которыми он синхронизируется.",
        .errSaveLanguage = "Не удалось сохранить язык. Проверьте память устройства.",
        .errCompleteUrl = "Введите полный адрес сервера, начиная с http:// или https://.",
        .errCredentialsInUrl = "Введите данные для входа в поля имени пользователя и пароля.",
        .errEnableHttp = "Разрешите HTTP для этого провайдера или используйте HTTPS.",
        .errChooseEpisode = "Выберите серию для просмотра.",
        .errRefreshCancelled = "Обновление отменено.",
        .errSyncOffline = "Не удалось связаться со службой синхронизации. Проверьте подключение.",
        .errSyncTimeout = "Служба синхронизации не ответила вовремя.",
        .errTooManyCodes = "Запрошено слишком много кодов. Подождите минуту и повторите попытку.",
        .errSendCode = "Не удалось отправить код. Проверьте адрес электронной почты и повторите попытку.",
        .errWrongCode = "Код неверный или его срок истёк. Запросите новый.",
        .errVerifyCode = "Не удалось проверить код. Повторите попытку.",
        .errReadSyncSettings = "Не удалось прочитать настройки синхронизации.",
        .errSavePassphrase = "Не удалось сохранить парольную фразу синхронизации.",
        .errKeyChanged = "Парольная фраза синхронизации была сброшена на другом устройстве. Введите новую парольную фразу.",
        .errSyncSave = "Служба синхронизации не смогла сохранить изменения. Будет выполнена повторная попытка.",
        .errSignedOut = "Вы вышли из синхронизации. Войдите снова.",
        .errSignInToSync = "Войдите, чтобы синхронизировать.",
        .errSyncUnreachable = "Не удалось связаться со службой синхронизации.",
        .errSyncReply = "Служба синхронизации прислала неожиданный ответ.",
        .errTmdbConnect = "Не удалось подключиться к TMDB. Проверьте подключение этого устройства к сети.",
        .errTmdbSecureConnection = "Не удалось установить защищённое соединение с TMDB. Проверьте дату, время и сетевые сертификаты этого устройства.",
        .errTmdbRateLimited = "Достигнут лимит запросов к TMDB. Повторите попытку позже.",
        .errTmdbUnavailable = "Сведения TMDB недоступны. Данные провайдера по-прежнему отображаются.",
        .errIncompleteCatalog = "Провайдер прислал неполный каталог.",
        .errCredentialsRejected = "Провайдер отклонил ваши данные для входа.",
        .errCrossServer = "Введите конечный адрес API-сервера провайдера, чтобы избежать перенаправления на другой сервер.",
        .errConnect = "Не удалось подключиться к провайдеру. Проверьте адрес сервера и подключение.",
        .errUnsupportedResponse = "Провайдер прислал неподдерживаемый или неполный ответ.",
        .errNotXtream = "Этот сервер не является поддерживаемым провайдером Xtream.",
        .errNotM3u = "По ссылке не найден плейлист M3U.",
        .errM3uRejected = "Провайдер отклонил ссылку M3U. Проверьте, что она полная и всё ещё действует.",
        .errM3uTooLarge = "Плейлист M3U слишком большой для этого устройства.",
        .errProviderTooLarge = "Ответ провайдера слишком большой для этого устройства.",
        .errConnectionCut = "Провайдер закрыл соединение, не завершив ответ. Попробуйте ещё раз.",
        .errM3uFileNotPlaylist = "Файл не является плейлистом M3U.",
        .errM3uFileUnreadable = "Не удалось прочитать файл M3U. Проверьте, что его можно открыть.",
        .errM3uNotAFile = "Выберите файл M3U, а не папку или устройство.",
        .errM3uStreamMissing = "Этого больше нет в плейлисте M3U. Обновите плейлист.",
        .errM3uFileMissing = "Выберите файл M3U ещё раз, чтобы обновить этот плейлист.",
        .errM3uLink = "Введите ссылку M3U.",
        .errInactiveAccount = "Аккаунт у провайдера неактивен или данные для входа неверны.",
        .errNoDetails = "Провайдер не предоставляет сведения.",
        .errNoEpisodes = "Провайдер не прислал сведений о сериях.",
        .errProfileNameInUse = "Профиль с таким именем уже есть.",
        .errProfileMissing = "Этого профиля больше нет.",
        .errUsernamePassword = "Введите имя пользователя и пароль.",
        .errPlaylistRemoved = "Этот плейлист удалён.",
        .errUsername = "Введите имя пользователя.",
        .errPlaylistPassword = "Введите пароль для этого плейлиста.",
        .errLocalCatalog = "Не удалось обновить локальный каталог. Проверьте память устройства.",
        .errUnlockCredentials = "Не удалось разблокировать данные для входа. Измените этот плейлист и введите пароль ещё раз.",
        .errPlaylistName = "Введите название плейлиста длиной от 1 до 80 символов.",
        .errSecureConnection = "Не удалось установить защищённое соединение с провайдером.",
        .errGuideEntities = "Внутренние сущности в телепрограмме не поддерживаются.",
        .errGuideFormat = "Неподдерживаемый формат телепрограммы.",
        .errGuideIncomplete = "Телепрограмма провайдера неполная.",
        .errGuideRedirect = "Телепрограмма перенаправила на другой сервер. Введите конечный адрес сервера провайдера.",
        .errGuideUnavailable = "Телепрограмма провайдера недоступна.",
        .errGuideFallback = "Телепрограмма недоступна. Сохранённые передачи и просмотр эфира по-прежнему доступны.",
        .errEmail = "Введите действительный адрес электронной почты.",
        .errCodeMissing = "Введите код из письма.",
        .errRequestCode = "Запросите новый код.",
        .errWrongPassphrase = "Неверная парольная фраза.",
        .errSyncFailed = "Ошибка синхронизации. Повторная попытка будет выполнена автоматически.",
        .errProfileName = "Введите имя профиля.",
        .errProfileNameLength = "Используйте не более 30 символов.",
        .errControlCharacters = "Используйте имя без управляющих символов.",
        .errAvatar = "Выберите допустимый аватар.",
        .errReadProfiles = "Не удалось прочитать локальные профили. Перезапустите приложение, чтобы повторить попытку.",
        .errReadActivePlaylist = "Не удалось прочитать активный плейлист. Выберите его снова.",
        .errRefreshPlaylists = "Не удалось обновить плейлисты. Попробуйте обновить их вручную.",
        .errSaveChanges = "Не удалось сохранить изменения. Повторите попытку.",
        .errChannelGone = "Этого канала больше нет в плейлисте.",
        .errDetails = "Не удалось загрузить сведения. Сохранённое содержимое по-прежнему доступно.",
        .errRefreshPlaylist = "Не удалось обновить плейлист.",
        .errClearCatalog = "Не удалось очистить сохранённый каталог.",
        .errSaveSort = "Не удалось сохранить сортировку. Проверьте память устройства.",
        .errSavePlayback = "Не удалось сохранить настройки воспроизведения. Проверьте память устройства.",
        .errSaveProgress = "Не удалось сохранить прогресс просмотра. Проверьте память устройства.",
        .errQueueDownload = "Не удалось поставить загрузку в очередь. Проверьте память устройства.",
        .errDownloadGone = "Этой загрузки больше нет на устройстве.",
        .errTitleGone = "Провайдер больше не предлагает это название.",
        .errSaveFile = "Не удалось сохранить файл. Проверьте память устройства.",
        .errProviderBusy = "Провайдер занят. Скоро будет повторная попытка.",
        .errErrorPage = "Провайдер вернул страницу ошибки вместо видео.",
        .errConnectionLost = "Связь потеряна. Воспроизведение продолжится, как только это будет возможно.",
        .errDownloadStopped = "Загрузка неожиданно остановилась. Повторите попытку.",
        .allEpisodesCount = [](int total) { return join({"Все (", number(total), ")"}); },
        .allLibrary = [](std::string_view library) { return join({"Все ", noun(library)}); },
        .aspectLabel = [](std::string_view aspect) { return join({"Формат кадра: ", aspect}); },
        .avatarBackgroundNamed = [](std::string_view colour) { return join({"Фон: ", colour}); },
        .avatarSummary = [](std::string_view face, std::string_view colour) { return join({face, " · ", colour}); },
        .avatarThemeAnimals = [](int count) { return join({"Животные (", number(count), ")"}); },
        .avatarThemeRobots = [](int count) { return join({"Роботы (", number(count), ")"}); },
        .clearPlaylistTitle = [](std::string_view playlist) {
            // The word "плейлиста" carries the genitive case, so the name after it can stay
            // exactly as the user typed it. For a playlist called Дом the result is "Очистить
            // сохранённые данные плейлиста Дом?".
            return join({"Очистить сохранённые данные плейлиста ", playlist, "?"});
        },
        .crewRole = [](std::string_view name) { return std::string(role(name)); },
        .dateTimeLabel = [](int day, std::string_view month, int year, std::string_view clock) {
            // The month arrives as text and is inserted unchanged, so it must already be in the
            // form that follows a day number. The entries of monthsShort are: May is "мая", not
            // "май", which gives "5 мая". The clock text must be formatted beforehand too, since
            // only the day and the year are converted here.
            return join({number(day), " ", month, " ", number(year), " г., ", clock});
        },
        .deleteProfileName = [](std::string_view profile) { return join({"Удалить профиль ", profile, "?"}); },
        .downloadDownloading = [](int percent) { return join({"Загрузка ", number(percent), "%"}); },
        .downloadEpisodeMeta = [](int season, int episode, std::string_view size) {
            // The size must come in as finished text with its unit, because no conversion happens
            // here. Season 2, episode 5 and "700 МБ" give "С2 · Э5 · 700 МБ". The dot between
            // season and episode matches the dot before the size, whereas episodeCode writes the
            // bare "С2 Э5".
            return join({"С", number(season), " · Э", number(episode), " · ", size});
        },
        .downloadMovieMeta = [](std::string_view size) { return join({"Фильм · ", size}); },
        .downloadPaused = [](int percent) { return join({"Приостановлено · ", number(percent), "%"}); },
        .downloadProgressBytes = [](std::string_view done, std::string_view total, std::string_view speed) {
            // The "/с" is added here, so speed must be a plain amount such as "5 МБ". Passing "5
            // МБ/с" would show the suffix twice. With "200 МБ" done of "700 МБ" the result is "200
            // МБ из 700 МБ · 5 МБ/с". When there is no total or speed to show,
            // downloadProgressBytesPlain needs the finished amount alone.
            return join({done, " из ", total, " · ", speed, "/с"});
        },
        .downloadProgressBytesPlain = [](std::string_view done) { return join({"Загружено ", done}); },
        .downloadQueued = [](int position) { return join({"В очереди · ", number(position)}); },
        .downloadRemoveAllTitle = [](std::string_view series) {
            // The title goes in without inflection or quotation marks, directly after the verb.
            // The question asks only about this computer, in line with downloadRemoveAllMessage,
            // which says that viewing progress is kept.
            return join({"Удалить ", series, " с этого компьютера?"});
        },
        .downloadSeason = [](int season) { return join({"Загрузить ", number(season), "-й сезон"}); },
        .downloadSeasonDone = [](int season) { return join({number(season), "-й сезон загружен"}); },
        .downloadSeasonProgress = [](int done, int total) {
            // No counted noun appears, so no plural form has to be chosen: "Загрузка: 3 из 10" is
            // correct for any pair of numbers. The values are shown in the order done, then total.
            return join({"Загрузка: ", number(done), " из ", number(total)});
        },
        .downloadsEpisodes = [](int count) {
            // These are the nominative forms for a count standing by itself: "1 серия", "3 серии",
            // "5 серий", "21 серия". The count goes only to countPhrase, which supplies both the
            // number and the word, so adding number(count) would print it twice.
            return countPhrase("ru", count, {.one = "серия", .other = "серий", .few = "серии", .many = "серий"});
        },
        .downloadsSeriesPending = [](int count) { return join({"Ещё загружается: ", number(count)}); },
        .downloadsStorage = [](std::string_view size) { return join({"Загрузки ZUNO занимают ", size}); },
        .episodeCode = [](int season, int episode) { return join({"С", number(season), " Э", number(episode)}); },
        .errDownloadRefused = [](int status) {
            // The status is shown as a bare number after "HTTP", for example "(HTTP 403)". The
            // closing bracket sits at the start of the next literal, so the two pieces have to be
            // edited together. The second sentence says "Возможно" because a status alone does not
            // prove that another device holds the connection.
            return join({"Провайдер отклонил загрузку (HTTP ", number(status),
                         "). Возможно, подключение использует другое устройство."});
        },
        .errLibrariesFailed = [](const std::vector<std::string>& libraries, std::string_view message) {
            // The library names are printed as they are given, with no lookup through noun(), so
            // they must already be readable text. "Фильмы" and "Сериалы" give "Не удалось
            // обновить: Фильмы, Сериалы." followed by the message. Nothing is added after the
            // message, so it has to bring its own full stop, as the err texts in this table do.
            return join({"Не удалось обновить: ", messageText::joinList(libraries, ", "), ". ", message});
        },
        .errPassphraseLength = [](int minimum) {
            // "не менее" demands the genitive, so these forms differ from an ordinary count. The
            // few form is "символов", where a plain count would say "3 символа", and the one form
            // is "символа": 8 gives "не менее 8 символов" and 21 gives "не менее 21 символа".
            // Copying the usual nominative set here would break the grammar.
            return join({"Используйте не менее ",
                         countPhrase("ru", minimum, {.one = "символа", .other = "символов", .few = "символов", .many = "символов"}),
                         "."});
        },
        .errProviderHttp = [](int status) { return join({"Провайдер вернул ответ HTTP ", number(status), "."}); },
        .errRequestLimit = [](int status, long long seconds) {
            // inSeconds supplies the number and the noun in the accusative, so the text before it
            // must end in "через" and a space. With status 429 and 30 seconds it ends in
            // "повторите попытку через 30 секунд.". Long waits are not turned into minutes: 120 is
            // shown as "120 секунд".
            return join({"Достигнут лимит запросов к провайдеру (HTTP ", number(status),
                         "). Синхронизация остановлена; повторите попытку через ", inSeconds(seconds), "."});
        },
        .errRequestsPaused = [](long long seconds) {
            // Unlike errRequestLimit, this text carries no HTTP status and speaks of paused
            // requests, not a stopped sync. The wait is phrased through the same inSeconds helper,
            // so 1 reads "через 1 секунду" and 2 reads "через 2 секунды".
            return join({"Запросы к провайдеру приостановлены. Повторите попытку через ", inSeconds(seconds), "."});
        },
        .guideNext = [](std::string_view start, std::string_view title) { return join({"Далее · ", start, " · ", title}); },
        .guideNow = [](std::string_view start, std::string_view end, std::string_view title) {
            // Both times are inserted as ready clock text. The dash between them is an en dash
            // without spaces, as Russian writes a range of figures, and the spaced dots separate
            // the parts: "Сейчас · 18:00–18:30 · Новости". guideNext shows only a start time, so
            // it has no dash.
            return join({"Сейчас · ", start, "–", end, " · ", title});
        },
        .importCounts = [](int done, int total, int items) {
            // Putting "медиатек" before the colon fixes it in the genitive plural, so the first
            // half needs no plural choice: "Импортировано медиатек: 2 из 3". Only the item count
            // goes through countPhrase. There "каталога" stays the same and "элемент" changes: "1
            // элемент каталога", "4 элемента каталога", "5 элементов каталога".
            return join({"Импортировано медиатек: ", number(done), " из ", number(total), " · ",
                         countPhrase("ru", items,
                                     {.one = "элемент каталога", .other = "элементов каталога", .few = "элемента каталога",
                                      .many = "элементов каталога"})});
        },
        .importingLibrary = [](std::string_view library) { return join({"Импорт: ", library, "…"}); },
        .languageDeviceDetail = [](std::string_view language) {
            // The language name lands in mid-sentence, where Russian writes it in lower case, so
            // "русский" reads correctly: "Как на устройстве, сейчас русский". The name is not
            // changed here, so a capitalised one would stay capitalised.
            return join({"Как на устройстве, сейчас ", language});
        },
        .lastRefreshed = [](std::string_view date) { return join({"Последнее обновление: ", date}); },
        .minutesLeft = [](int minutes) { return join({"Осталось ", number(minutes), " мин"}); },
        .moreFrom = [](std::string_view person) { return join({"Другие работы: ", person}); },
        .moreOptions = [](std::string_view title) { return join({"Другие действия: ", title}); },
        .moreWith = [](std::string_view person) { return join({"Ещё с участием: ", person}); },
        .nextEpisodeTitle = [](std::string_view title) { return join({"Следующая серия · ", title}); },
        .noCategoryResults = [](std::string_view library) {
            // The library must be a code, since genitiveNoun compares it with "LIVE" and "SERIES".
            // "LIVE" gives "В этой категории не найдено каналов.", but the translated word
            // "Каналы" would match neither test and produce "фильмов".
            return join({"В этой категории не найдено ", genitiveNoun(library), "."});
        },
        .pairPhoneVisit = [](std::string_view address) {
            // The sentence ends in a colon because the code itself is not part of it; the caller
            // has to show the code straight after. The address is inserted as plain text, exactly
            // as passed.
            return join({"Или откройте ", address, " на любом телефоне или компьютере и введите этот код:"});
        },
        .personDepartment = [](std::string_view name) { return std::string(department(name)); },
        .personEmpty = [](std::string_view person) {
            // The name comes last, as the subject of "участвует", so it stays in the nominative
            // and needs no inflection. Elsewhere in the table, forms such as "Другие работы: " and
            // "Ещё с участием: " use a colon to the same effect. Any other wording has to keep
            // that property, because names are never declined here.
            return join({"В этом плейлисте нет работ, где участвует ", person});
        },
        .personTitlesCount = [](int count, std::string_view playlist) {
            // The counted phrase opens the text and already contains the number: 3 titles in a
            // playlist called Дом give "3 названия в плейлисте Дом", and 12 give "12 названий в
            // плейлисте Дом". The case ending falls on "плейлисте", which leaves the playlist name
            // as it is.
            return join({countPhrase("ru", count, {.one = "название", .other = "названий", .few = "названия", .many = "названий"}),
                         " в плейлисте ", playlist});
        },
        .personTitlesLabel = [](std::string_view person) { return join({person, ": работы в этом плейлисте"}); },
        .playEpisode = [](std::string_view code) { return join({"Смотреть ", code}); },
        .playbackCurrentSeason = [](int season, int count) {
            // The count stands alone in brackets, which avoids a noun that would have to agree
            // with it: season 2 with 10 episodes gives "Текущий сезон 2 (10)". Both arguments are
            // ints, so swapping them compiles and shows the wrong season.
            return join({"Текущий сезон ", number(season), " (", number(count), ")"});
        },
        .profilesSynced = [](std::string_view email) {
            // The full stop is attached directly to the address because it closes the sentence.
            // Code that needs the bare address should take it from its own data, not cut it out of
            // this text.
            return join({"Профили, плейлисты и история синхронизируются с ", email, "."});
        },
        .providerLibrary = [](std::string_view kind) { return join({kindName(kind), " · Медиатека провайдера"}); },
        .reconnecting = [](int attempt, int attempts) {
            // The attempt number is printed as passed, with nothing added, so the caller counts
            // from one: 1 and 5 give "Переподключение… (1 из 5)". A count starting at zero would
            // show "0 из 5" first.
            return join({"Переподключение… (", number(attempt), " из ", number(attempts), ")"});
        },
        .removeFrom = [](std::string_view row) { return join({"Убрать из раздела «", row, "»"}); },
        .removePlaylistName = [](std::string_view playlist) { return join({"Удалить плейлист ", playlist, "?"}); },
        .removedFrom = [](std::string_view row) { return join({"Убрано из раздела «", row, "»"}); },
        .resumeAt = [](std::string_view time) { return join({"Продолжить с ", time}); },
        .resumeEpisode = [](std::string_view code) { return join({"Продолжить ", code}); },
        .runtimeMinutes = [](int minutes) { return join({number(minutes), " мин"}); },
        .searchDirectedBy = [](std::string_view person) { return join({"Режиссёр: ", person}); },
        .searchGenre = [](std::string_view genre) { return join({"Жанр: ", genre}); },
        .searchHint = [](std::string_view playlist) {
            // The second literal starts with a space, because join is given nothing else to
            // separate it from the playlist name. Only channels, films and series are tied to the
            // playlist; the closing words place the search for people in TMDB.
            return join({"Ищите каналы, фильмы и сериалы в плейлисте ", playlist,
                         " по названию, жанру или актёрам, а также людей в TMDB."});
        },
        .searchLibrary = [](std::string_view library) { return join({"Поиск ", genitiveNoun(library)}); },
        .searchNoResults = [](std::string_view query, std::string_view playlist) {
            // The query is wrapped in «» so that free text, spaces included, stands apart from the
            // sentence, while the playlist name is protected only by the word "плейлисте" before
            // it. Searching мост in Дом gives "По запросу «мост» в плейлисте Дом ничего не
            // найдено". The arguments share one type, so their order has to be watched.
            return join({"По запросу «", query, "» в плейлисте ", playlist, " ничего не найдено"});
        },
        .searchWith = [](std::string_view person) { return join({"В ролях: ", person}); },
        .seasonEpisodesCount = [](int season, int count) {
            // The same bracketed count as in playbackCurrentSeason but without "Текущий", so this
            // version suits any season: "Сезон 2 (10)".
            return join({"Сезон ", number(season), " (", number(count), ")"});
        },
        .settingsFor = [](std::string_view profile) { return join({"Профиль: ", profile}); },
        .showAllLibrary = [](std::string_view library) { return join({"Показать все ", noun(library)}); },
        .showGuide = [](std::string_view title) { return join({"Телепрограмма: ", title}); },
        .speedLabel = [](std::string_view speed) { return join({"Скорость: ", speed, "×"}); },
        .startupElapsed = [](int seconds) {
            // A bare duration takes the nominative, so the one form is "секунда". This is why
            // inSeconds is not used here: 1 must read "1 секунда", not "1 секунду". The other
            // three forms are the same in the two sets.
            return countPhrase("ru", seconds, {.one = "секунда", .other = "секунд", .few = "секунды", .many = "секунд"});
        },
        .syncCodeSent = [](std::string_view email) {
            // The first full stop belongs to this literal, directly after the address, and the
            // space behind it separates the two sentences. The second sentence allows for a delay
            // of up to a minute, so that a late letter is not taken for a failure.
            return join({"Мы отправили код для входа на ", email, ". Письмо может прийти в течение минуты."});
        },
        .syncLastSynced = [](std::string_view time) { return join({"Последняя синхронизация: ", time}); },
        .syncSignedInAs = [](std::string_view email) { return join({"Вы вошли как ", email}); },
        .toggleFavorite = [](std::string_view title) { return join({"Избранное: ", title}); },
        .trackChannels = [](int channels) {
            // Nominative forms for a count on its own: "1 канал", "2 канала", "6 каналов". The
            // number is spelled out even for common layouts, so 2 is not replaced by a word such
            // as stereo.
            return countPhrase("ru", channels, {.one = "канал", .other = "каналов", .few = "канала", .many = "каналов"});
        },
        .trackFallback = [](std::string_view kind, int position) { return join({kind, " ", number(position)}); },
        .upNextIn = [](int seconds) { return join({"Начало через ", inSeconds(seconds)}); },
        .watchAs = [](std::string_view profile) { return join({"Смотреть как ", profile}); },
    };
    // Returned by reference, which avoids copying the whole table on each call. That is sound
    // because the table is static; with an ordinary local variable the reference would dangle as
    // soon as the function returned.
    return table;
}

}  // namespace zuno

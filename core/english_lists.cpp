// Built-in English word lists: lower-case ASCII, one sorted block of fixed-length entries per length.
#include "core/english_lists.h"

namespace sln {
namespace {

// Word data for English detection, kept as constants with nothing to build at start-up. Words of
// one length are packed end to end with no separator, so a word's position in its string is its
// index times its length, and its end follows from the length alone. Block rows tie each string to
// its word length and word count, and the WordList objects at the bottom tie the rows into the
// lists that other source files can use. The strings and rows themselves are private to this
// source file through the unnamed namespace.
const char kCommon1[] =
    "i";
const char kCommon2[] =
    "amanasatbebydogoheifinisitmemyofonorsotoupuswe";
// Entries must be exactly three letters and stay in ascending order. One letter too many or too
// few shifts every later word in the string, and the compiler can't notice: without the first
// letter, "airaisall" would be cut as "ira", "isa" and so on. A new word goes to its sorted place,
// not to the end, and the count in the block row goes up with it.
const char kCommon3[] =
    "airaisallamsandansanyarearmasnaspbigbutcandaydidemsenseosestfewforgetgothadhasherhimhishowinfins"
    "iraistitslowmanmaymennewnornotnowoeroesoffoldoneouroutsawsayseeshethetootwoumsupsuriurwusauscuse"
    "waswaywhowhyyetyou";
const char kCommon4[] =
    "alsobackbansbarnbeenbeerbensbestbinsbitsbonsbornbothburncallcamecamscanscapscastcatscomeconscorn"
    "costcumscupscutsdamsdansdaysdeerdimsdistdocsdoesdomsdonedonsdowndusteachevenfindfromgapsgarygays"
    "getsgivegoesgoodhairhalfhamshansharmhatshavehaysheerhereherohershighhisthitshornhostintojustkens"
    "kitsknewknowlanslaoslastlatslaysleerleftlensleosletslikelipslisalistloeslonglookloselostlotsluis"
    "mademaismakemansmanymarymatsmaysmensmeremiasminemomsmoremostmuchmustnamsneedneerneosnestnextnons"
    "normnutsonlyontooopsoursoverownspastpestpetspicsraysrunssaidsamesaysseensomesonssuchtaketanstaxi"
    "telltermtestthanthatthemthentheythisthustimetimstinstipstitstoertoestomstooktopsturnuponuseduses"
    "vansvaryvastveesveryviasvisavonswantwerewhatwhenwhomwillwithworkyour";
// The quoted pieces are joined by the compiler into one string, and the line breaks fall after 96
// characters, not between words. 96 is 19 words of five letters plus one letter, so the first
// piece ends in the "c" of "chose" and the next begins with "hose". Look across the break before
// inserting or deleting near it.
const char kCommon5[] =
    "aboutafteragainalongbangsbeestbeingboostbootscallschairchanschaoscharmchenschestchipschoeschoirc"
    "hosecomescoulddeestdoingeveryfirstfoundgivesgoinggreathangsheesthoesthongshungskeepslangsleestli"
    "kesloansloestlongslooksloopsmakesmeestmeetsmightneedsneestneveroftenotherquestrightshallsincesma"
    "llsongsstilltakesteestthaisthatstheertheirtherethesethingthinkthosethreetoesttownsunderuntilvees"
    "twantswherewhichwhilewhoseworkswouldyours";
const char kCommon6[] =
    "acrossalwaysbeforebehindbeyondduringenoughhavingitselflittlemyselfpeoplequeensqueestshouldtheest"
    "theirsthingsthinksthoughunlesswithin";
const char kCommon7[] =
    "anotherbecausebetweendefaultherselfhimselfseveralthroughwhetherwithout";
const char kCommon8[] =
    "althoughyourself";
const char kCommon9[] =
    "ourselves";
const char kCommon10[] =
    "themselves";
// Each row gives word length, word count, the packed words and an optional array of class bytes,
// null here. Entry i of a row starts at i times the length: in the five-letter row, entry 3 starts
// at character 15 and reads "along". The counts are written by hand. One that is too high lets a
// reader run past the string, and one that is too low hides the last words.
const WordListBlock kCommonBlocks[] = {{1, 1, kCommon1, nullptr}, {2, 23, kCommon2, nullptr}, {3, 70, kCommon3, nullptr}, {4, 185, kCommon4, nullptr}, {5, 85, kCommon5, nullptr}, {6, 22, kCommon6, nullptr}, {7, 10, kCommon7, nullptr}, {8, 2, kCommon8, nullptr}, {9, 1, kCommon9, nullptr}, {10, 1, kCommon10, nullptr}};

const char kDisturbed2[] =
    "or";
// Many of these words contain keys that Telex also reads as marks. By the usual Telex rules "her"
// turns into hẻ, because r is a tone key, and "see" into sê, because a doubled e is ê. Some
// entries, such as "her", "saw" and "see", are in the common list as well, so taking a word out of
// one list leaves it in the other.
const char kDisturbed3[] =
    "armaskassdvderrherlawoffperrawsawseeusawarwax";
const char kDisturbed4[] =
    "armsartsbarsbassbestbiasbitsbornbossbusybuyscarscastcorecostdiesdiffdiskdoesdoomdoordosedowndvds"
    "fussgarygenegoesgoregunsguysherehirehisshosehostjeffkisskitslastlawslesslieslifelisklistloseloss"
    "mapsmarymaskmassmensmessmissmoremossmostmustnasanosepairparapasspastpayspeerpenspetspinspiskpiss"
    "poorpornposepostputsrestriseriskrosesasssaysseemseessexosoontasktermtesttiertiestiretonstownturn"
    "usesvaryvisawarszerozoom";
const char kDisturbed5[] =
    "arrayarrowassetbarrybasisberryblessboatsboxesbrasscarrycaseschesschiefclasscliffcoastcostscrossd"
    "addydensediffsdonordoorsdresserroressayessexferrygenesgenreghostgiftsglassgrassgrossguessharryho"
    "norhorseissuejerryjessejesuskarmakerrylarrylistsloansmajormarksmeetsmerrymixernginxofferorderpai"
    "rsparisparkspartspastapeersperrypoemspornoportspostspresspussyreferrisksroomsseemssensesorrystaf"
    "fstuffswisstasksteenstermsterryteststherethesethosetirestreestriestripstrustturnsviruswrongxanax";
const char kDisturbed6[] =
    "accessacrossaffairaffectaffordarrestarriveassertassessassetsassignassistassumeassureavatarbarrel"
    "borderbuffercanadacareercausescensuscharmschartscherrychosencoffeecornercrisisdeemeddeeperdefend"
    "deletedifferdonorseffectefforterrorsessaysexistsfleeceformerfossilfreezegenresgossipgreecegreene"
    "guestsharrishonorshorrorhousesissuedissueskansaslargerlesserlessonlossesmetersmetresmirrormissed"
    "morrismotorsmurraynarrowneededneedlenissanoffersofficeoffsetorderspassedpassespasswdphotospieces"
    "pierreredeemrefuserussiaseekerseemedserversierrasleevestderrstresssuffersurreysussextariffterror"
    "themesthongstissuetroopsunlessvesselvisitswriter";
// Seven does not divide 96 either, so words run across the line breaks here too: "aspec" at the
// end of the first piece and "ts" at the start of the second make "aspects". The same happens in
// the lists of 9, 10 and 11 letters, while those of 8 and 12 letters break between words.
const char kDisturbed7[] =
    "actressaddressaffairsaffectsairportalabamaandorraarizonaarrangearrivalarrivedarrivesartistsaspec"
    "tsassaultassertsassistsassumedassumesassuredatlantabahamasbarbarabarrierbetweenbizarreblessedbre"
    "astsbuffalocardiffcareerscarriedcarriercarriescarrollcharterchassisclassesclassiccorrectcoursesc"
    "ruisescurrentdecideddesignsdiscussdiseasedresseddressesearliereffectseffortselementembassyessenc"
    "eexpressferrarifitnessforwardfurtherglassesgriffinillnessislandsjeffreyjessicakissinglessonslibr"
    "arymadnessmarriedmassagemassivemelissamessagemirrorsmissilemissingmissionoffenseofferedofficerof"
    "ficesofflineorderedoutdooroutlookpartnerpassagepassingpassionpassivepersonsphysicspissingpossess"
    "pressedprocessquarterreasonsresultsrussellrussianseekersserverssessionsheriffstuffedsuccesssurge"
    "rysystemsterraceterraintiffanytoolboxtoplesstrafficvesselsworkerswriters";
const char kDisturbed8[] =
    "accessedaffectedaircraftanalysisarkansasarrangedarrestedarrivalsassemblyassessedassignedassisted"
    "assumingbarriersbrusselsbusinesscanberracarrierscarryingcassettecemeteryclassicscongresscookbook"
    "cordlesscrossingcurrencydarknessdatabasedecemberdirectordiseasesdisplaysdressingearringselements"
    "emissionericssonexpensesexplorerfebruaryglossarygovernorhardcorehardwareharrisonhorribleincurred"
    "interiorlesbianslistingsmarriagemarriottmattressmessagesmissionsmissourimistressmorrisonnorthern"
    "occurredofferingofficersofficialoffsetofoffshoreoperatororderingoutdoorspartnerspassportpassword"
    "possiblepossiblypresentspressingpressureprincessprogressprotocolpurposesreferredreleasesremember"
    "requestsresponseselectedsessionsspeechesstaffingstarringsufferedsuperiorsurroundterribletomorrow"
    "versionswarrantywebsiteswireless";
const char kDisturbed9[] =
    "accessingaccessoryaddressesadmissionadvantageaffectingaffiliateassembledassessingassistantassoci"
    "ateassuranceawarenesscharacterchristmasclassicalclassroomconvertercorporatecorrectedcorrectlycro"
    "sswordcurrentlydatabasesdecisionsdedicateddifferentdifficultdirectorsdirectorydiscountsdiscussed"
    "disorderseffectiveefficientemissionsessentialestablishestimatesexpressedfurniturehappinesshardco"
    "verhospitalshurricaneimpressedincorrectincreasesinterestsjeffersonjewellerylibrariesmessagingmes"
    "sengermoderatornarrativenecessaryoccurringoffensiveofferingsofficialsomissionsoperatorsorganized"
    "paragraphparameterpassengerpasswordspersonalsplaintiffpositionspreferredprocessedprocessesproces"
    "sorprofessorproposalsprotocolsquestionsreferenceresidentsresponsessecretarysentencesseptembershe"
    "ffieldstainlesssufferingtemporarytennesseeterraformterritoryterrorismterroristthicknessthousands"
    "wisconsin";
const char kDisturbed10[] =
    "accessibleadmissionsadvantagesaffiliatedaffiliatesaffordableaggressiveassessmentassignmentassist"
    "anceassociatedassociatesassumptionauthorizedblackberrybusinessescharacterscherrypickclassifiedco"
    "mmissioncompressedconsistentcontractorcontrollercorrectioncorruptioncurrenciescurriculumdifferen"
    "cedifficultydimensionsdiscussionefficiencyelementaryenterpriseessentialsexpressionimpossibleimpr"
    "essionimpressiveirrigationlaboratoryliteraturemadagascaroccurrenceofficiallyparametersparticular"
    "passengerspermissionpossessionprocessingprocessorsprofessionprovisionsreferencesregardlessrememb"
    "eredrepresentsresistancesettlementstatisticssubmissionsuccessfulsufficientsunglassessurroundedte"
    "rroriststhemselves";
const char kDisturbed11[] =
    "accessoriesaffiliationagricultureappropriatearrangementassessmentsassignmentsassociationassumpti"
    "onsclassifiedscommissionscompressionconstitutesconsultantscontractorscorporationcorrectionscorre"
    "lationdifferencesdifferentlydirectoriesdiscussionseffectivelyefficientlyenterprisesessentiallyes"
    "tablishedimplementedindependentinterracialinvestmentsmississippipartnershippermissionspossibilit"
    "ypreferencesprogressiverenaissanceresearchersresponsiblesubmissionssuggestionssurroundingtempera"
    "tureterritoriestransferredtranssexualunsubscribeverzeichnis";
// Twelve letters is the longest entry in any list here. A longer English word can't be found by an
// exact match, whatever the list, until a block for its length is added.
const char kDisturbed12[] =
    "achievementsagriculturalarchitecturearrangementsassociationscommissionercontemporarydifferential"
    "difficultiesinstitutionsmanufacturerorganizationparticularlyprofessionalsuccessfullysufficiently"
    "transactionstransmissionuniversities";
// There is no one-letter row, so the first row is for length 2 and row 0 does not mean length 0 or
// 1. A reader has to compare the length stored in the row and not use the word length as an index
// into this array.
const WordListBlock kDisturbedBlocks[] = {{2, 1, kDisturbed2, nullptr}, {3, 15, kDisturbed3, nullptr}, {4, 102, kDisturbed4, nullptr}, {5, 96, kDisturbed5, nullptr}, {6, 104, kDisturbed6, nullptr}, {7, 120, kDisturbed7, nullptr}, {8, 100, kDisturbed8, nullptr}, {9, 97, kDisturbed9, nullptr}, {10, 69, kDisturbed10, nullptr}, {11, 49, kDisturbed11, nullptr}, {12, 19, kDisturbed12, nullptr}};

// These are beginnings of words, many of them not words themselves, such as "acac" or "whic".
// Complete words occur among them too, such as "book" and "good", so a match here says that the
// keys can start an English word, not that the word is finished.
const char kBeginning4[] =
    "acacacadaffaaffeaffiafflaffoamalamanamatamazanalanananatapacapararabaragarraarrearriarroasksassa"
    "asseassiassoassuassyatarawaiawakawarawayawesawhiawkwawokbaffbarrbassberrbookboolboozborrbossbowl"
    "buffburrcarrcasscerrcoffcookcoolcorrcowbcuffcurrdadddarrdedideedderrdessdiffdissdodddodgdudlduff"
    "dvdsdweldwigeerieffeeffieffoenemereberraerroessaesseetergarrgeelgerrgoodgooggossharrhasshawaheed"
    "heelherrhesshisshoffhoodhookhoovhorrhowlhuffhurrhussieeeirrairreirriissukeelkerrkisslarrlassleed"
    "lesslooklorrlosslowlmarrmassmerrmessmirrmissmoodmorrmossmuffmurrmussnarrnassneednissnorrnowhoffe"
    "offioffloffsonwaowedowinowlsowneowniparrpasspeekpeelperrpisspoolposspowdpuffpurrreedreelreevriff"
    "rookrossrowlruffrussseedseeiseekserrsesssorrsuffsurrsussswalswamswapsweaswedswelswepswigswimswin"
    "swipswitswivswolswunterrtifftisstooktooltorrtossturrtweltwictwigtwiltwintwitunwaunweunwiunwoupwa"
    "usesussrvassvesswadewadiwagewagnwagowaikwailwaiswaitwaivwakewakiwalewalkwallwalnwalswaltwandwann"
    "wantwardwarewariwarmwarrwashwaspwatcwatewatfwatkwattwavewaviwavywaynweakwealweapwearweatweavwebb"
    "webewebsweddwedgwednweedweekweepwehrweigweimweirweiswelcweldwelfwellwelsweltwembwendwentweptwesl"
    "westwetlwetnwhalwharwhatwheawheewhenwherwhetwheywhicwhifwhigwhilwhimwhinwhipwhirwhiswhitwhoewhol"
    "whomwhorwhoswichwickwidewidowidtwifewifiwigawiggwighwikiwilcwildwilewilhwilkwillwilmwilswiltwimb"
    "wincwindwinewingwinkwinnwinswintwipewipiwirewiscwisdwisewishwistwitcwithwitnwitswivewizawnbawobb"
    "wokewolfwolvwomawombwomewondwontwoodwoolwordworeworkworlworrwoulwounwovewrapwretwrigwrinwritwrun"
    "wrylwuhawwiiwyatwyomzool";
const char kBeginning5[] =
    "aaronairwaamassanaheanarcanswearcadarizoarkanarmagarmamartwoasianasiatawfulaxialbananbasalbasisb"
    "atavbeethbeetlbeneabenedbertrbestsboomeboomibooneboothboroubowedbowelbowiebowinbowmabusescanadca"
    "nalcapabcapaccaravcartrcasabcastscatalcemencemetcereacerebcharrchasscheekcherrchesscocoacoconcoe"
    "ffconwacoopecoordcostsdamagdatabdawnedeceadeceidecemdecendecepdeducdeemedeepedeepldefeademeademe"
    "ndependerekdetecdetendeterdiarrdisasdiscsdisksdisusdonovdoomedoorbdoorkdoorwdosesdowagdownedownh"
    "downidownldowntdownwdundeejectemeraemergemeriensemerectespecesteeeurekexceeexcelexcepexcerexecue"
    "xempexeteexpecexpedexpelexpenexperextenextergaraggaspsgaussgeneagenetgenevgeoffgertrguerrguessha"
    "ralhawkehawkihawthhaywahereaheredhereiheterhomoghonolhonouhoopehostshowelhowevhuaweisaackamalkee"
    "nlkeepekeepikosovkuwailastslawrelawyelistslocomloomeloomiloopelootelootiloseslowelmacarmacaumask"
    "smaxwemeetimeredmerelmeteometermonopmonotmoonlmosesmotormotownaacpnakamnasalnatalnestsnosesnotor"
    "notwinowadoasisongoioriolorionortonoswalpanadpanampapacpapalparadparagparalpasadpayabpeerapeerep"
    "eeripenetpereipeterpierrpoorlporouportrposespostspotompowelquarrrafaereceirecenrecepreeseremedre"
    "memrenewrepeareperrepetresearestsretenrisesrisksroommroonerooterosesrotorrowinrunwarwandsamansar"
    "ahsarawsatansawmisawyeseemeseemiseepeseepisenecsierrsoonesoothsurprswarmswayeswayisweepsweetswif"
    "tswirlswissswordsworetaiwatanaktaskstatartaxabteenateethteststhesstoothtopogtopoltowedtoweltownl"
    "trafftrusstwenttwirltwistvacanvacatveerevenetvenezvetervowedvowelwaftewarnewarniwarshwartiwarwiw"
    "aspswastewastiwatsoweepiwerewwernewexfoworceworseworshworthwrathwreckwrencwrestwrexhwristwrotewr"
    "ougyemenyerevzarag";
// A beginning is stored under its own number of keys, so a word still being typed can match at one
// length and not at the next. Lengthening an entry moves it to another string, and both row counts
// then have to change.
const char kBeginning6[] =
    "afraidarchaearchaiarchwabangalbarackbarnarbenefiboastsboostebostonbotswaburstscanarycaracacascad"
    "casualcatastcausalceremochauffcheerecheericheerycheesechestschocolcoastscongolconsolconsoncornwa"
    "coronacoronecorporcosmopcosmoscowardcursesdamascdarwindatasedawsondefectdefencdefenddenseldescen"
    "deservdesperdexterdieseldisadvdisdaidorothdownfadownridownstemersoenergeenergienergyernestexcess"
    "exerciexertigeneragenerigenerogenesighanaighostsharassharyanherselherzeghomosehonorahonorehonori"
    "horizohormonhorseshortonhowardkansaskaratekarnatkernellafayelausanlawsonlawsuilenseslesterloosel"
    "loweriluftwamanagemanagimanhatmarathmarianmaroonmercedmercenmercermongolmonroemonsoomormonmorocc"
    "mortonmoscownarayanascarnatashnecessnorfolnortonnorwegnorwicnursesoaxacaoxfordpajamaparaceparame"
    "paramiparamoparanoparkwapascalperceipercenpercepperennpermeaperpenperpetphotocphotogphotonpieter"
    "poisonpoorerpostoppostwapowerhpowerlpowerpramsayrecessreferereferrrefuelrejectresectresembresent"
    "reservrespecrestedresurrreusedroanokroosevrowspasarajesaratosaskatsausagsecesssemestsenegasensed"
    "senselsensesserenaserenesereniserpensiemensoftwaswansesweeneswoopetarifftasmantaxatitaxpaytensed"
    "terencteresatermedtestedtextedthemedthereatherebthereithoroutomorrtoronttowardtoweritownsetownsh"
    "townsvtramwatrementrustsvariabvarianvengeaversesversusvertebvertexvestedwarsawwarwicwernerwester"
    "yester";
const char kBeginning7[] =
    "barangabeforehcharactchesterchooseschoosincoastalcomfortconformconfronconsortdefendadefendedefen"
    "didefensedefensidesertedoorsteguaranthorizonkangarokarachiloosenelorenzoloweredmonogranorwoodpar"
    "achuparasitperchedperfectpersecuperspecpharaohpharmacpiercedpornogrpoweredpowerfuquarantqueenslq"
    "uietedquieterrajasthrefreshrefusedrefusesreschedsarcasmsarcastsongwrithemseltheoremtheorettheres"
    "athomsontoweredtransactransatwarfarewerewol";
const char kBeginning8[] =
    "cheerfuldeforestguernseygujaratiherefordloosenedworsened";
// An entry does not imply that its own shorter beginnings are listed. "therefore" stands here with
// nine letters, but "theref", "therefo" and "therefor" are not in the strings for six, seven and
// eight, so an exact match succeeds at the ninth key and not before.
const char kBeginning9[] =
    "therefore";
// The rows cover lengths 4 to 9, the same range of keys that isEnglishBeginningKeys is declared
// for. A string of another length would need both a row here and a wider range there.
const WordListBlock kBeginningBlocks[] = {{4, 390, kBeginning4, nullptr}, {5, 330, kBeginning5, nullptr}, {6, 225, kBeginning6, nullptr}, {7, 61, kBeginning7, nullptr}, {8, 7, kBeginning8, nullptr}, {9, 1, kBeginning9, nullptr}};

const char kFunction1[] =
    "i";
// As the data stands, every word of this list is also in the common list, which adds others: at
// two letters the common list has 23 words, these 21 plus "go" and "up". Nothing enforces this, so
// a function word added here has to be added there by hand if the two are to stay in step.
const char kFunction2[] =
    "amanasatbebydoheifinisitmemyofonorsotouswe";
const char kFunction3[] =
    "allandanyarebutcandidfewforhadhasherhimhishowitsmaynornotourshethewaswhowhyyetyou";
const char kFunction4[] =
    "beenbothdoeseachfromhavehersintomanyminemuchmustontooursoversomesuchthanthatthemthentheythisupon"
    "werewhatwhenwhomwillwithyour";
const char kFunction5[] =
    "aboutafteralongbeingcouldeverymightothershallsincetheirtherethesethoseunderuntilwherewhichwhilew"
    "hosewouldyours";
const char kFunction6[] =
    "acrossbeforebehindbeyondduringhavingitselfmyselfshouldtheirsthoughunlesswithin";
const char kFunction7[] =
    "anotherbecausebetweenherselfhimselfseveralthroughwhetherwithout";
const char kFunction8[] =
    "althoughyourself";
const char kFunction9[] =
    "ourselves";
const char kFunction10[] =
    "themselves";
const WordListBlock kFunctionBlocks[] = {{1, 1, kFunction1, nullptr}, {2, 21, kFunction2, nullptr}, {3, 27, kFunction3, nullptr}, {4, 31, kFunction4, nullptr}, {5, 22, kFunction5, nullptr}, {6, 13, kFunction6, nullptr}, {7, 9, kFunction7, nullptr}, {8, 2, kFunction8, nullptr}, {9, 1, kFunction9, nullptr}, {10, 1, kFunction10, nullptr}};

// Ordinary words and proper names are mixed, and names that are normally written with capitals are
// stored in lower case like the rest. The text to look up therefore has to be lower-cased first,
// or a capitalised name will not compare equal.
const char kTech3[] =
    "appfanhotiosmacmodprosimsubtabtopvipweb";
const char kTech4[] =
    "appsblogchatcodedealdemoedgefansfeedfilefontformgamegrabidolimacipadipodlikelinklivelogomailmenu"
    "momooppopagepostsaleshipshopsizespamtabsteamtesttikiviewvlogwifizalozoom";
const char kTech5[] =
    "adminapplecanvaclickcomboemailexcelfigmafilesgamesgmailgrouplikeslinkslinuxloginmacosorderpagesp"
    "honephotopostsshareslackstoryteamsvibervideoviewsvirusvnpay";
const char kTech6[] =
    "bannercamerachromeclientgroupshuaweiiphonelaptoplazadalogoutnotiononlinephotossafariservershopee"
    "streamtiktokupdateuploadvideosxiaomi";
// Singular and plural are separate entries under different lengths: "comment" is here and
// "comments" in the eight-letter string, just as "video" and "videos" are in those of five and
// six. Adding one form does not bring in the other.
const char kTech7[] =
    "accountairpodsandroidcommentdiscorddropboxfirefoxmacbooknetflixofflineoutlookprofilesamsungspoti"
    "fyviettelvoucherwindowsyoutube";
const char kTech8[] =
    "commentsdownloadfacebookmobifoneonedrivepasswordtelegramwhatsapp";
const char kTech9[] =
    "instagrammessengervinaphone";
const char kTech10[] =
    "powerpoint";
const WordListBlock kTechBlocks[] = {{3, 13, kTech3, nullptr}, {4, 42, kTech4, nullptr}, {5, 31, kTech5, nullptr}, {6, 22, kTech6, nullptr}, {7, 18, kTech7, nullptr}, {8, 8, kTech8, nullptr}, {9, 3, kTech9, nullptr}, {10, 1, kTech10, nullptr}};

// Short words that can overlap with other lists: "per" and "war" are also among the disturbed
// words, and "nor" among the common and function words. Membership of one list says nothing about
// the others, so which list is asked, and in what order, can decide the result.
const char kShort3[] =
    "barbeebowboxbuscarcowgasleemaxmixnorownparperrowsexsirsixtartaxteevarwar";
const char kShort4[] =
    "armsartsaxisbarsbeefbeesboomcarscharchefcowsdawnkeenlawnmoonramsratsreefrestroofroomrowsrustsets"
    "sofasunssurfteentowntreewars";
const char kShort5[] =
    "burnsburstcorpspartsqueenreferresetrootssortstermstextstrustversevirus";
const char kShort6[] =
    "chartscheersrefers";
const WordListBlock kShortBlocks[] = {{3, 24, kShort3, nullptr}, {4, 31, kShort4, nullptr}, {5, 14, kShort5, nullptr}, {6, 3, kShort6, nullptr}};

const char kStem1[] =
    "i";
// Some entries are not words but what stands before the ending of an English contraction: "ai"
// from ain't, "ca" from can't and "wo" from won't. They look like typing errors but must stay,
// since the full word "can" would not match the letters "ca".
const char kStem2[] =
    "aicadoheisitwewo";
// "sha" is the part of shan't before its ending, and "let" belongs to let's. The apostrophe and
// what follows it are not stored, so a contraction has to be cut before its first part is compared
// with these entries.
const char kStem3[] =
    "aredidhadhashowletmayshashewaswhowhyyou";
const char kStem4[] =
    "daredoeshaveheremustneedthattheythiswerewhatwhen";
const char kStem5[] =
    "couldmighttherewherewould";
const char kStem6[] =
    "should";
const WordListBlock kStemBlocks[] = {{1, 1, kStem1, nullptr}, {2, 8, kStem2, nullptr}, {3, 13, kStem3, nullptr}, {4, 12, kStem4, nullptr}, {5, 5, kStem5, nullptr}, {6, 1, kStem6, nullptr}};

// The letter "a" is an entry of its own here, although it is not in the one-letter strings of the
// common and function lists, which hold just "i". It does appear in the function-class list.
const char kInterjection1[] =
    "a";
const char kInterjection2[] =
    "ahhiohok";
const char kInterjection3[] =
    "ahabyeheyhmmhuhlolomgwowwtfyayyep";
const char kInterjection4[] =
    "coolhahahehenopeokayoopsouchyeah";
// "thank" is listed here and "thanks" under six letters, again as two independent entries. Phrases
// can't be stored, because an entry has no room for a space and is compared as one word.
const char kInterjection5[] =
    "hellosorrythank";
const char kInterjection6[] =
    "pleasethanks";
const char kInterjection7[] =
    "amazingawesomewelcome";
const char kInterjection8[] =
    "congrats";
const char kInterjection9[] =
    "wonderful";
const WordListBlock kInterjectionBlocks[] = {{1, 1, kInterjection1, nullptr}, {2, 4, kInterjection2, nullptr}, {3, 11, kInterjection3, nullptr}, {4, 8, kInterjection4, nullptr}, {5, 3, kInterjection5, nullptr}, {6, 2, kInterjection6, nullptr}, {7, 3, kInterjection7, nullptr}, {8, 1, kInterjection8, nullptr}, {9, 1, kInterjection9, nullptr}};

const char kAcronym3[] =
    "ispwwf";
const char kAcronym4[] =
    "asapussrwwdc";
const WordListBlock kAcronymBlocks[] = {{3, 2, kAcronym3, nullptr}, {4, 3, kAcronym4, nullptr}};

// Several of these pairs of letters have other uses: "us" is also a common and a function word,
// and "ok" is also an interjection. A caller that asks several lists therefore has to settle which
// answer wins.
const char kTechAbbreviation2[] =
    "aienfkgbidioipjsokosqruiukusuxvi";
const char kTechAbbreviation3[] =
    "apicsscsvdaodtofaqidsnftpdfsqluriurlxml";
const char kTechAbbreviation4[] =
    "guidhtmljsonuuid";
const WordListBlock kTechAbbreviationBlocks[] = {{2, 16, kTechAbbreviation2, nullptr}, {3, 13, kTechAbbreviation3, nullptr}, {4, 4, kTechAbbreviation4, nullptr}};

// These are the endings left after the apostrophe in contractions such as they'll, they're and
// they've. They are not words by themselves, and "ve" is repeated among the forms of have below.
const char kShortException2[] =
    "llreve";
const WordListBlock kShortExceptionBlocks[] = {{2, 3, kShortException2, nullptr}};

// Go by the entries and not by the name: "yes" here and "queue" below contain no w. Filtering the
// list by that letter would drop them.
const char kWException3[] =
    "waswowyes";
const char kWException4[] =
    "away";
const char kWException5[] =
    "queue";
const WordListBlock kWExceptionBlocks[] = {{3, 3, kWException3, nullptr}, {4, 1, kWException4, nullptr}, {5, 1, kWException5, nullptr}};

const char kHaveForm2[] =
    "ve";
const char kHaveForm3[] =
    "hadhas";
const char kHaveForm4[] =
    "have";
const char kHaveForm6[] =
    "having";
// The lengths jump from 4 to 6, since there is no five-letter form. Row 3 therefore holds
// six-letter words, which shows why a row must be found by its stored length and not by counting
// on from the first one.
const WordListBlock kHaveFormBlocks[] = {{2, 1, kHaveForm2, nullptr}, {3, 2, kHaveForm3, nullptr}, {4, 1, kHaveForm4, nullptr}, {6, 1, kHaveForm6, nullptr}};

// Half of these entries have a doubled vowel, such as "eel" and "ooh", and the other half a vowel
// followed by w, such as "awl" and "owl". In Telex both patterns change the vowel: ee gives ê and
// oo gives ô, while aw gives ă and ow gives ơ. An entry is thus needed for either kind.
const char kDoubledVowelException3[] =
    "aadaahawbawdawleelooboohowluwb";
const WordListBlock kDoubledVowelExceptionBlocks[] = {{3, 10, kDoubledVowelException3, nullptr}};

// The terminating zero makes this array three bytes long for two words. A count taken from sizeof
// would have to subtract that byte first, or a one-letter string would yield one word too many.
const char kFunctionClass1[] =
    "ai";
// Class bytes run parallel to the words, one byte per word and not per letter: "a" has 4 and "i"
// has 1. Inserting, removing or moving a word means doing the same at the same index here, or
// every later word takes its neighbour's class.
const uint8_t kFunctionClass1Class[] = {4, 1};
const char kFunctionClass2[] =
    "amanasatbebydoheifinisitmemynoofonorsotouswe";
const uint8_t kFunctionClass2Class[] = {8, 4, 48, 16, 8, 16, 8, 1, 32, 16, 8, 3, 2, 4, 4, 16, 16, 32, 32, 16, 2, 1};
const char kFunctionClass3[] =
    "allandanyarebutcandidforhadhasherhimhishowitsmaynornotourshethewaswhowhyyetyou";
const uint8_t kFunctionClass3Class[] = {4, 32, 4, 8, 32, 8, 72, 16, 8, 8, 6, 2, 4, 32, 4, 8, 32, 8, 4, 1, 4, 8, 33, 32, 32, 3};
// This list is not a copy of the function words. It has "like", which they lack, as well as "a"
// and "no", and it leaves out others such as "many", "much" and "such". A change to one list has
// to be considered separately for the other.
const char kFunctionClass4[] =
    "beenbothdoeseachfromhaveintolikemustontooversomethanthatthemthentheythisuponwerewhatwhenwhomwill"
    "withyour";
const uint8_t kFunctionClass4Class[] = {8, 4, 8, 4, 16, 8, 16, 16, 8, 16, 16, 4, 32, 37, 2, 32, 1, 5, 16, 8, 32, 32, 32, 8, 16, 4};
const char kFunctionClass5[] =
    "aboutafteralongbeingcouldeverymightshallsincetheirtherethesethoseunderuntilwherewhichwhilewhosew"
    "ould";
const uint8_t kFunctionClass5Class[] = {16, 16, 16, 8, 8, 4, 8, 8, 32, 4, 1, 5, 5, 16, 32, 32, 32, 32, 32, 8};
const char kFunctionClass6[] =
    "acrossbeforebehindbeyondduringshouldthoughunlesswithin";
const uint8_t kFunctionClass6Class[] = {16, 16, 16, 16, 16, 8, 32, 32, 16};
const char kFunctionClass7[] =
    "becausebetweenthroughwhetherwithout";
const uint8_t kFunctionClass7Class[] = {32, 16, 16, 32, 16};
const char kFunctionClass8[] =
    "although";
const uint8_t kFunctionClass8Class[] = {32};
// The only rows whose fourth value is not null, so code that reads class bytes must not be given
// rows from another list without a null check. Entry i takes its word at i times the length and
// its class at i: for length 2, entry 11 is "it", read from character 22, with class 3.
const WordListBlock kFunctionClassBlocks[] = {{1, 2, kFunctionClass1, kFunctionClass1Class}, {2, 22, kFunctionClass2, kFunctionClass2Class}, {3, 26, kFunctionClass3, kFunctionClass3Class}, {4, 26, kFunctionClass4, kFunctionClass4Class}, {5, 20, kFunctionClass5, kFunctionClass5Class}, {6, 9, kFunctionClass6, kFunctionClass6Class}, {7, 5, kFunctionClass7, kFunctionClass7Class}, {8, 1, kFunctionClass8, kFunctionClass8Class}};

}  // namespace

// The number of rows is computed from the array, so a new row is counted without further edits,
// unlike the word counts inside the rows. This works because the array itself is in scope; sizeof
// on a pointer to its first row would give the pointer's size.
const WordList kCommonWordList = {kCommonBlocks, sizeof kCommonBlocks / sizeof kCommonBlocks[0]};
const WordList kDisturbedWordList = {kDisturbedBlocks, sizeof kDisturbedBlocks / sizeof kDisturbedBlocks[0]};
const WordList kBeginningWordList = {kBeginningBlocks, sizeof kBeginningBlocks / sizeof kBeginningBlocks[0]};
const WordList kFunctionWordList = {kFunctionBlocks, sizeof kFunctionBlocks / sizeof kFunctionBlocks[0]};
const WordList kTechWordList = {kTechBlocks, sizeof kTechBlocks / sizeof kTechBlocks[0]};
const WordList kShortWordList = {kShortBlocks, sizeof kShortBlocks / sizeof kShortBlocks[0]};
const WordList kStemWordList = {kStemBlocks, sizeof kStemBlocks / sizeof kStemBlocks[0]};
const WordList kInterjectionWordList = {kInterjectionBlocks, sizeof kInterjectionBlocks / sizeof kInterjectionBlocks[0]};
const WordList kAcronymWordList = {kAcronymBlocks, sizeof kAcronymBlocks / sizeof kAcronymBlocks[0]};
const WordList kTechAbbreviationWordList = {kTechAbbreviationBlocks, sizeof kTechAbbreviationBlocks / sizeof kTechAbbreviationBlocks[0]};
const WordList kShortExceptionWordList = {kShortExceptionBlocks, sizeof kShortExceptionBlocks / sizeof kShortExceptionBlocks[0]};
const WordList kWExceptionWordList = {kWExceptionBlocks, sizeof kWExceptionBlocks / sizeof kWExceptionBlocks[0]};
const WordList kHaveFormWordList = {kHaveFormBlocks, sizeof kHaveFormBlocks / sizeof kHaveFormBlocks[0]};
const WordList kDoubledVowelExceptionWordList = {kDoubledVowelExceptionBlocks, sizeof kDoubledVowelExceptionBlocks / sizeof kDoubledVowelExceptionBlocks[0]};
// A namespace-scope const in C++ is local to its source file unless it was declared extern
// earlier. A new list needs such a declaration in a header included above before another source
// file can link to it.
const WordList kFunctionClassWordList = {kFunctionClassBlocks, sizeof kFunctionClassBlocks / sizeof kFunctionClassBlocks[0]};

}  // namespace sln

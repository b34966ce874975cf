// A gallery of the script API, one function per group; each ends by setting its flag. Loaded as
// a library (loadScript("ApiGallery")) by the play-tests, in any level of the antik period.

function flagsAndGold() {
	setFlag("galleryCount", 2);
	if( getFlag("galleryCount") != 2 || hasHeroFlag("act3") ) return;
	global.gold = 10;
	addGold(5, false);
	if( !useGold(15) || global.gold != 0 ) return;
	setName("Ferro", "Old Ferro");
	addFame(3);
	if( getName("Ferro") == "Old Ferro" && getFame() == 3 && !hasUnits() )
		setFlag("gallery_flags");
}

function camera() {
	var s = getScroll();
	scrollToPos(s.x + 2, s.y);
	setScrollPos(s.x, s.y, 0);
	zoom(1);
	setFlag("gallery_camera");
}

function level() {
	var w = getWidth();
	var exits = getNearestExits(0, 0);
	if( w > 0 && getCollide(0, 0) != null && exits != null && setLevelFlag("NoSky", false) )
		setFlag("gallery_level");
}

function soundAndProperties() {
	sfx("pick_gold");
	global.data = "gallery";
	if( global.data == "gallery" && global.level != null && !hasTimer() )
		setFlag("gallery_sound");
}

function handle() {
	hero.recal = true;
	var x = hero.x;
	hero.moveTo(x + 0.5, hero.y);
	hero.lookDown();
	hero.rot = 1.5;
	if( hero.collide && hero.rot == -0.5 && hero.same(hero) )
		setFlag("gallery_handle");
}

// Questions of a skipped scene (run in resume mode) answer at once: yes, and the first choice.
function questions() {
	if( hero.ask("Shall we?") && hero.select("Which one?", "Left|Right") == 0 )
		setFlag("gallery_questions");
}

// Progress with the rules service: flags come and go, the hero's own flags, an item given
// quietly and used, and the shortage banner, which the player closes.
function progress() {
	setFlag("galleryTemp");
	unsetFlag("galleryTemp");
	setHeroFlag("box");
	var box = hasHeroFlag("box");
	unsetHeroFlag("box");
	quickAddItem("GreenPotion");
	var had = hasItem("GreenPotion");
	var used = useItem("GreenPotion");
	global.gold = 0;
	var paid = useGold(5);
	if( !hasFlag("galleryTemp") && box && !hasHeroFlag("box") && had && used && !paid )
		setFlag("gallery_progress");
}

// The world's objects and the hero: lookups, healing, the collision switch and a new character.
function world() {
	var heroes = getEntities("EHero");
	heal();
	global.collide = false;
	var off = !global.collide;
	global.collide = true;
	var deza = new Deza(hero.x + 2, hero.y);
	var found = getEntities("ENpc(Deza)").length;
	deza.alpha = 0.5;
	deza.fade(2, 1);
	deza.remove();
	if( heroes.length == 1 && off && found == 1 )
		setFlag("gallery_world");
}

// Dialogs outside a skipped scene: the player confirms the question and closes the banner.
function dialogs() {
	var yes = ask("Ready for the banner?");
	announce("The gallery's banner");
	if( yes )
		setFlag("gallery_dialogs");
}

// Staged effects: the alarm a moment, the pixel switch, then the ending bars with one credits
// line, closed over the picture.
function staged() {
	alert();
	wait(0.5);
	alertStop(false);
	fxTimeSwitch();
	initEndingBars();
	setCredits("The gallery");
	closeEndingBars();
	setFlag("gallery_staged");
}

// Travel: to the laboratory of this period, whose own script starts the blinking lights.
function travel() {
	goto("Labo", "start", "antik");
	setFlag("gallery_travel");
}

// A call with a bad argument: the script stops there with its file and line, the game goes on.
function badArgument() {
	wait(0.1);
	setLevelFlag("Shiny");
	setFlag("gallery_unreachable");
}

// A choice put to the player after a question, then the shop, which the player leaves.
function choices() {
	var pick = hero.select("Which door?", " Left | Right ");
	shop(["GreenPotion"]);
	if( pick == 1 )
		setFlag("gallery_choices");
}

// Time travel: the tunnel shows while the destination's journey runs, then brightens away.
function timeTravel() {
	timeFXStart();
	timeFXEnd();
	setFlag("gallery_timeTravel");
}

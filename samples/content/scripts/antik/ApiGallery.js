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

// A call with a bad argument: the script stops there with its file and line, the game goes on.
function badArgument() {
	wait(0.1);
	setLevelFlag("Shiny");
	setFlag("gallery_unreachable");
}

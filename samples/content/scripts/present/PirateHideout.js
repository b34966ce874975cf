// The pirates' hideout: three screens of pirates, each brought in when the hero reaches it. After
// the first the hero learns the spinning air kick and Vadid's help (each told on screen), after the
// second the rising punch; the arrow shows the way and the hero, held still, is moved on to the next screen. The
// captain's fall destroys the hideout and sends the hero north, to the cavern of the past.

var started = false;

// Fires once, as the hero stands at the entrance: the fight goes on by itself.
function on_start() {
	if( started )
		return;
	started = true;
	async(fight());
}

function standing(list) {
	var n = 0;
	for( m in list )
		if( !m.isRemoved() )
			n++;
	return n;
}

function beat(list) {
	while( standing(list) > 0 )
		wait(0.25);
}

// The arrow, then the hero walks through the screen's edge to the next one.
function moveOn(x, y) {
	new NextDDIcon(0, 0, 0, "right");
	wait(2.5);
	hero.collide = false;
	hero.moveTo(x, y);
	hero.collide = true;
	hero.lock = false;
}

// Screens already won stay won: a hero who comes back (after a game over) starts at the next one.
function fight() {
	if( !hasFlag("screen1") ) {
		var first = [new BPirateRed(15, 9), new BPirateBlack(17, 11)];
		beat(first);
		setFlag("screen1");
	}
	if( !hasFlag("learnedJump") ) {
		// The lesson on screen: its banner, then its line at the top until the kick is made.
		setFlag("PirateHideout.comboJump");
		tuto("spinKick");
		setTip("Jump, and again at the top");
		hero.special("waitCombo", "helico");
		setTip(null);
		setFlag("learnedJump");
		setFlag("PirateHideout.comboVadid");
		setFlag("PirateHideout.vadidHelp");
		// Once the spin is over: the jump that made it would close the banner at once.
		wait(1);
		tuto("vadidHelp");
		moveOn(27, 10);
	} else if( !hasFlag("screen2") ) {
		hero.x = 27;
		hero.y = 10;
	}
	if( !hasFlag("screen2") ) {
		var second = [new BPirateLee(38, 9), new BPirateGirl(40, 10), new BPirateBig(42, 11)];
		beat(second);
		setFlag("screen2");
	}
	if( !hasFlag("learnedPunch") ) {
		setFlag("PirateHideout.comboPunch");
		hero.special("waitCombo", "punch");
		setFlag("learnedPunch");
		moveOn(51, 10);
	} else {
		hero.x = 51;
		hero.y = 10;
	}
	var boss = new BPirateBoss(64, 10);
	beat([boss]);
	setFlag("bossBeaten");
	wait(1);
	leave();
}

// The hideout destroyed: its treasure, and the vikings' girl the pirates held tells of the north,
// where the hero sails next (the cavern of the past under the ice).
function leave() {
	setFlag("WorldMap.pirateDestroy");
	setFlag("VikingInterior.ingeDone");
	global.gold = global.gold + 500;
	goto("NorthCavern", "start", "past");
}

// The chest by the back wall, offered once the screen's pirates are down.
function act_chest() {
	if( hasFlag("chest") )
		return;
	setFlag("chest");
	global.gold = global.gold + 50;
}

// The pyramid, futur period. Talking to the prophet starts the versus match: he steps back as the
// opponent, the camera turns to the side and the match runs; between its two phases he flares up
// and transforms ("nextPhase"). Won, the hero is back on foot and the prophet stays, bound as "p".

var p;

function act_sage() {
	if( hasFlag("fightDone") )
		return;
	var x = this.x;
	var y = this.y;
	this.remove();
	p = new SFProphet(x + 3, y);
	setScrollCamera("StreetCamera");
	startStreetFighter(false);
	setFlag("fightDone");
}

// The opponent's change of phase: a last stand, his fury, then his new form.
function nextPhase(e) {
	e.special("fight");
	e.special("fury");
	e.special("transform");
	setFlag("transformed");
}

// Back at the hall's west end once the match is won: the prophet's welcome, then the time stone
// on the altar by the landing, and the big boat that takes the hero over to the magi's island.
function rtc_welcome(first) {
	if( p != null )
		p.talk("Welcome to my pyramid, child of the old times. You fought well; take what it guards.");
	else
		announce("The pyramid's hall is silent.");
	resume();
	wait(0.5);
}

function on_landing() {
	var pad = this;  // the trigger, read before the first wait
	if( !hasFlag("fightDone") ) {
		hero.talk("The old man in the middle of the hall is waiting for me.");
		// Said once: the landing speaks again only once the hero has stepped off and back.
		waitUntil(function() { return !pad.hit(hero.x, hero.y); });
		return;
	}
	if( !hasFlag("gotStone") ) {
		announce("On the altar by the landing lies a stone that hums softly.");
		getItem("TimeStone");
		setFlag("gotStone");
		setName("Prophet", "Prophet");
	}
	announce("A big boat waits at the landing. It sails for the magi's island.");
	setFlag("MagiIsland.bigBoat");
	goto("MagiIsland", "start");
	// The trigger's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}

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

// Colosseum, past period: the gambler's bet and the arena's opening fight, the duel against Vadid.

// The duel: Vadid opens with his leap; it ends when he is wounded.
function on_arena() {
	if( hasFlag("vadidBeaten") || !vadid.lock )
		return;
	vadid.onDie = function() {
		vadid.lock = true;
		setFlag("vadidBeaten");
	};
	vadid.lock = false;
	vadid.special("power");
	if( !hasFlag("fightAnnounced") ) {
		setFlag("fightAnnounced");
		// The crowd knows the challenger by the name the board gives him.
		setName("Colhero", "Super Morio");
		gambler.talk("Ladies and gentlemen, a new challenger!");
	}
}

// Once wounded, Vadid names himself and shows the way out; the guards have taken Deza to the
// capital meanwhile.
function on_duelEnd() {
	if( hasFlag("vadidNamed") )
		return;
	if( !hasFlag("vadidBeaten") ) {
		armAgain("duelEnd", on_duelEnd, this);
		return;
	}
	setFlag("vadidNamed");
	state().removeTeam("Deza");
	vadid.talk("Enough, ${Colhero}! I am Vadid, and nobody has beaten me before.");
	setName("Vadid", "Vadid");
	vadid.talk("Your friend was taken to the capital. The sewers lead there: go east.");
	setCollide(18, 6, 1, 2, "No");
}

function act_gambler() {
	if( hasFlag("won") ) {
		this.talk("Go on, the sewers are east. Nobody will follow you there.");
		return;
	}
	if( this.ask("Shall I bet on you?") ) {
		this.talk("Then win! There's 20 gold for you if you do.");
		global.gold = global.gold + 20;
		setFlag("won");
		setCollide(18, 6, 1, 2, "No");
	} else
		this.talk("Wise. Or scared.");
}

function init() {
	if( hasFlag("won") || hasFlag("vadidNamed") )
		setCollide(18, 6, 1, 2, "No");
	// Until the fight is announced, and once the duel is over, Vadid stands aside.
	vadid.lock = true;
}

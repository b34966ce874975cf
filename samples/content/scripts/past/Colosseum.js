// Colosseum, past period: the gambler's bet and the arena's opening fight, the duel against Vadid.

// The duel: Vadid opens with his leap; it ends when he is wounded. His life shows while it lasts.
function on_arena() {
	if( hasFlag("vadidBeaten") || !vadid.lock )
		return;
	vadid.onDie = function() {
		vadid.lock = true;
		setFlag("vadidBeaten");
		removeBossBar();
	};
	vadid.lock = false;
	showBossBar(vadid);
	vadid.special("power");
	if( !hasFlag("fightAnnounced") ) {
		setFlag("fightAnnounced");
		// The crowd knows the challenger by the name the board gives him.
		setName("Colhero", "Super Morio");
		gambler.talk("Ladies and gentlemen, a new challenger!");
	}
}

// Once wounded, Vadid names himself and shows the way out; the guards have taken Deza to the
// capital meanwhile. A bet placed on the challenger is paid once the duel is won.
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
	if( hasFlag("bet") && !hasFlag("won") ) {
		setFlag("won");
		global.gold = global.gold + 20;
		announce("The gambler pays out your bet: 20 gold.");
	}
}

// The bet is on the duel: the gambler pays when the challenger wins it.
function act_gambler() {
	if( hasFlag("vadidNamed") ) {
		if( hasFlag("won") )
			this.talk("Go on, the sewers are east. Nobody will follow you there.");
		else
			this.talk("No bets once the duel is fought. The sewers are east.");
		return;
	}
	if( hasFlag("bet") ) {
		this.talk("The bet stands: win the duel in the middle of the arena, and the 20 gold are yours.");
		return;
	}
	if( this.ask("Shall I bet on you?") ) {
		this.talk("Then win! There's 20 gold for you if you do.");
		setFlag("bet");
	} else
		this.talk("Wise. Or scared.");
}

function init() {
	if( hasFlag("vadidNamed") )
		setCollide(18, 6, 1, 2, "No");
	// Until the fight is announced, and once the duel is over, Vadid stands aside; his life shows
	// only during the duel.
	vadid.lock = true;
	removeBossBar();
}

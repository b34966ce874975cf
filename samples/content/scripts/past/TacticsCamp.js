// TacticsCamp, past period: the camp's battle, then the ambush on the way north.

function init() {
	if( hasFlag("campWon") ) {
		soldier.remove();
		archer.remove();
		lieutenant.remove();
		priest.remove();
	}
}

// The watch line: the camp's troops and the hero's party fight on the grid; the hero comes back
// by the door once the camp is won.
function on_battle() {
	if( hasFlag("campWon") )
		return;
	setFlag("campWon");
	// Deza steps out of the party to stand by the hero: the battle makes her a unit.
	new Deza(hero.x - 1, hero.y);
	if( hasUnits() ) {
		// The army marches in behind the hero with the party and Captain Dalkin; the camp calls
		// its sorcerer and its catapult.
		if( hasTeam("Vadid") )
			new Vadid(9.5, 10);
		if( hasTeam("Rariza") )
			new Rariza(6.5, 10);
		new TDalkin(9.5, 12);
		new TMagi(10.5, 8);
		new TBadCatapult(5.5, 3);
		deployTactisTroups(11, 12, 14, 11, true);
		for( k in ["TKnight", "TPaladin", "TSoldier", "TArcher", "TRecruit", "TCatapult"] )
			for( u in getEntities("EMob(" + k + ")") )
				u.special("goDest");
	}
	startTactics(8, 12);
	setFlag("campTaken");
	hero.talk("The camp is ours.");
}

// The ambush: two troops by the south wall, passive until the party comes down past the post.
function on_ambush() {
	if( hasFlag("ambushWon") )
		return;
	if( !hasFlag("campWon") ) {
		armAgain("ambush", on_ambush, this);
		return;
	}
	setFlag("ambushWon");
	new TBadSoldier(5.5, 12.5);
	new TBadArcher(11.5, 12.5);
	new Deza(hero.x + 1, hero.y);
	startTactics(8, 2, false, true);
	hero.talk("That was the last of them.");
}

// The recruiter's tent: Fame buys troops for the next battle.
function on_army() {
	recruiter.talk("Fame buys soldiers. Step into the tent.");
	startTacticsStrategy();
}

function act_recruiter() {
	on_army();
}

// Called by the battle when a unit of the party passes the post "alerte".
function alerte() {
	hero.talk("They have seen us!");
}

// Called by the battle in each enemy phase while the troops wait; the level counts them.
function waitingForBattle() {
	var n = getFlag("ambushWaits");
	setFlag("ambushWaits", n == null ? 1 : n + 1);
}

// The great priest marks the cell his fireball will fall on.
function magusPrepareFireBall(x, y) {
	priest.talk("Fire, fall on them!");
}
